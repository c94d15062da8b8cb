// Running another program from a test: its exit status and what it wrote to its output and errors.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace platform::testenv {

struct ProgramOutcome {
    int status;
    std::string out;
    std::string err;
};

// Where and how a program runs: by default in the test's working folder, with an empty standard input and the
// test's environment.
struct ProgramSetting {
    std::filesystem::path folder;                     // empty: the test's working folder
    std::string input;                                // its standard input
    std::map<std::string, std::string> environment;  // variables set over the test's; an empty value removes one
};

// The file's bytes; empty when it cannot be read.
std::string readText(const std::filesystem::path& path);

// Runs the program with the arguments and waits for it; its input, output and errors go through files of its
// own under the temporary folder, removed once it has ended.
ProgramOutcome runProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const ProgramSetting& setting = {});

}
