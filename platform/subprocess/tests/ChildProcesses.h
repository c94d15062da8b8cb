// The child processes of the running process, read from /proc.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace platform::testing {

struct ChildProcess {
    pid_t id;
    char state;  // 'Z' for a zombie
};

inline std::vector<ChildProcess> childProcesses()
{
    std::vector<ChildProcess> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        if (!std::getline(stat, text))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses
        const size_t close = text.rfind(')');
        if (close == std::string::npos || close + 4 >= text.size())
            continue;
        const char state = text[close + 2];
        const pid_t parent = pid_t(std::stol(text.substr(close + 4)));
        if (parent == getpid())
            children.push_back({pid_t(std::stol(text)), state});
    }
    return children;
}

}
