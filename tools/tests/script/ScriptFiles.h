// What the driver's tests share: the outcome of a run, and files in the test's TMPDIR.
#pragma once

#include "platform/testenv/RunProgram.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace telemetry::testing {

using Outcome = platform::testenv::ProgramOutcome;
using platform::testenv::readText;

inline std::filesystem::path temporary(const std::string& name)
{
    return std::filesystem::path(std::getenv("TMPDIR")) / name;
}

}
