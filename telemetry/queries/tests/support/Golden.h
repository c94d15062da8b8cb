// Comparing a text with its golden file in the fixtures folder; PROFILER_WRITE_FIXTURES=1 rewrites the file instead.
#pragma once

#include "telemetry/database/tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace telemetry::testing {

inline void expectGolden(const std::string& text, const std::string& file)
{
    if (const char* write = std::getenv("PROFILER_WRITE_FIXTURES"); write && std::string(write) == "1") {
        std::ofstream(std::string(PROFILER_FIXTURES) + "/" + file, std::ios::binary) << text;
        return;
    }
    EXPECT_EQ(text, readFixture(file)) << file;
}

}
