// Running telemetry-dump from tests: streams written under the temporary folder, the program's exit status and output.
#pragma once

#include "platform/testenv/RunProgram.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace telemetry::testing {

using DumpOutcome = platform::testenv::ProgramOutcome;
using platform::testenv::readText;
using platform::testenv::runProgram;

// Puts a test's bytes into a named file in the temporary folder, ready to pass to a program as a
// path; runDump exists only where the build defines TELEMETRY_DUMP, so tests of other programs
// call runProgram themselves.
inline std::filesystem::path writeStream(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    // The unnamed stream is closed at the end of this statement, so the bytes are written out
    // before the path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

#ifdef TELEMETRY_DUMP
inline DumpOutcome runDump(const std::vector<std::string>& arguments) { return runProgram(TELEMETRY_DUMP, arguments); }
#endif

}
