// Whole files as text, for the kernel-lua tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kernel_lua::testing {

// Moves whole files as raw bytes, so precompiled chunks survive unchanged; a file that cannot be
// opened reads as empty text.
inline std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::filesystem::path writeText(const std::filesystem::path& path, const std::string& text)
{
    // The temporary stream closes here, so a program started next sees the whole text.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

}
