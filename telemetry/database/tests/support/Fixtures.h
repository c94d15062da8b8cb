// Reading a golden text from the test fixtures folder.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace telemetry::testing {

// The file's bytes as they are, line ends included; empty when it cannot be read.
inline std::string readFixture(const std::string& file)
{
    std::ifstream in(std::string(PROFILER_FIXTURES) + "/" + file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}
