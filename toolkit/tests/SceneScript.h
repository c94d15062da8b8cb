// Scene scripts run in the test process, and tables of them against the deliveries they must print.
#pragma once

#include "toolkit/scene/Scene.h"

#include <ostream>
#include <sstream>
#include <string>

namespace toolkit_tests {

struct SceneCase {
    const char* name;
    const char* script;
    const char* expected;
};

inline void PrintTo(const SceneCase& sceneCase, std::ostream* out) { *out << sceneCase.name; }

inline std::string runScene(const std::string& script)
{
    std::ostringstream out;
    toolkit::scene::Scene scene(out);
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);)
        scene.Run(line);
    return out.str();
}

}
