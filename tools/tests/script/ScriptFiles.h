// What the driver's tests share: the outcome of a run, and files in the test's TMPDIR.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace telemetry::testing {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

inline std::filesystem::path temporary(const std::string& name)
{
    return std::filesystem::path(std::getenv("TMPDIR")) / name;
}

inline std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}
