// Running another program from a test: its exit status and what it wrote to its output and errors.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform::testenv {

struct ProgramOutcome {
    int status;
    std::string out;
    std::string err;
};

// The file's bytes; empty when it cannot be read.
std::string readText(const std::filesystem::path& path);

// Runs the program with the arguments and waits for it; its output and errors go through files under the
// temporary folder, read back once it has ended.
ProgramOutcome runProgram(const std::string& program, const std::vector<std::string>& arguments);

}
