// SceneTiming.h: frames per second of scene drivers, each timed as the difference between its best run of many
// frames and its best run of one, so that start-up, set-up and the written picture drop out; the drivers' runs
// are taken in turns so that the machine's load weighs on all alike.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace threed::bench {

// A driver and its scenes: `many` draws `extra` frames more than `one`.
struct SceneSide {
    std::string label;
    std::string environment;  // put before the command, e.g. "D3D9SW_THREADS=1"
    std::string program;
    std::filesystem::path one;
    std::filesystem::path many;
    int extra = 0;
};

// The best of a side's runs of one frame and of many: wall seconds, or processor seconds of the driver (user and
// system, its threads together), which a loaded machine inflates far less.
struct BestRuns {
    double one = 0.0;  // negative when a run failed
    double many = 0.0;
    // extra / (many - one); 0 when a run failed or the difference is not positive.
    double framesPerSecond(int extra) const;
};

struct SceneTimes {
    double bestOne = 0.0;   // wall seconds; negative when a run failed
    double bestMany = 0.0;
    BestRuns processor;
    // extra / (bestMany - bestOne); 0 when a run failed or the difference is not positive.
    double framesPerSecond(int extra) const { return BestRuns{bestOne, bestMany}.framesPerSecond(extra); }
};

// Runs `program` SCENE OUT for every side, `rounds` rounds, printing every run's wall and processor time; each
// round ends with `alongside(round)` when given, for runs of another kind taken in the same turns.
std::vector<SceneTimes> timeInTurns(const std::vector<SceneSide>& sides, int rounds, const std::filesystem::path& out,
                                    const std::function<void(int)>& alongside = {});

// "%8.3f frames/s", or why there is no rate.
std::string rateText(const SceneSide& side, const BestRuns& times);
std::string rateText(const SceneSide& side, const SceneTimes& times);

}
