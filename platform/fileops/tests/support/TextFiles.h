// Whole files as text for the file operations' tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace platform::testing {

inline void writeText(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

inline std::string readText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}
