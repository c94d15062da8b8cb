// What the tests of the project's shell scripts share: scripts written into a stand-in checkout, counts of a text in
// their output, and waits for what they do, with a deadline.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace tools::testing {

// A shell script of the text, runnable by its owner.
inline void writeScript(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream(file) << "#!/bin/sh\n" << text;
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

// How often `part` occurs in `text`, overlapping occurrences too.
inline std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Whether the condition holds within a minute, looked at every 20 ms.
template <typename Condition>
bool eventually(Condition condition)
{
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(20)))
        if (condition())
            return true;
    return condition();
}

}
