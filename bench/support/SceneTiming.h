// SceneTiming.h: frames per second of a scene driver, timed as the difference between a run of many frames and a
// run of one, so that start-up, set-up and the written picture drop out.
#pragma once

#include <filesystem>
#include <string>

namespace threed::bench {

// Runs `program` SCENE OUT with `environment` before it, best of three runs of each scene; `many` draws `extra`
// frames more than `one`. 0 when a run fails or the difference is not positive.
double sceneFramesPerSecond(const std::string& environment, const std::string& program,
                            const std::filesystem::path& one, const std::filesystem::path& many, int extra,
                            const std::filesystem::path& out);

}
