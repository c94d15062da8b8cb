// For the tests of descriptors kept from the programs the process starts: this process's descriptors, and what a
// program started now gets of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <system_error>

namespace platform::testing {

// This process's open descriptors by number, each with what it refers to ("socket:[INODE]", a path).
inline std::map<int, std::string> ownDescriptors()
{
    std::map<int, std::string> descriptors;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error)
            descriptors[std::stoi(entry.path().filename().string())] = target;
    }
    return descriptors;
}

// What the descriptors of a program started now through the shell (as a script's os.execute starts one) refer to, the
// folder it lists them from aside.
inline std::set<std::string> descriptorsOfAProgramStartedNow()
{
    const std::filesystem::path listing = std::filesystem::path(std::getenv("TMPDIR")) / "started-descriptors";
    EXPECT_EQ(std::system(("ls -l /proc/self/fd > '" + listing.string() + "'").c_str()), 0);
    std::set<std::string> targets;
    std::ifstream in(listing);
    for (std::string line; std::getline(in, line);) {
        const std::size_t arrow = line.find(" -> ");
        if (arrow != std::string::npos && line.compare(arrow + 4, 6, "/proc/") != 0)
            targets.insert(line.substr(arrow + 4));
    }
    return targets;
}

}
