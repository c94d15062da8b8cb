// The PATH search.
#include "platform/subprocess/ProgramSearch.h"

#include "platform/environment/Environment.h"

#include <algorithm>
#include <system_error>
#include <unistd.h>

namespace platform {

// Looks for a program by trying the PATH folders in their order and taking the first candidate
// that passes the file test.
bool isExecutableFile(const std::filesystem::path& path)
{
    std::error_code error;
    // access alone would accept a folder, whose execute bit only means it may be entered.
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::filesystem::path findProgramOnPath(std::string_view name)
{
    const std::string folders = environmentVariable("PATH").value_or("");
    for (size_t start = 0; start <= folders.size();) {
        // With "/a:/b" the ends are 2 and 5; start then becomes 6 and the loop stops.
        const size_t end = std::min(folders.find(':', start), folders.size());
        if (end > start) {
            const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
            if (isExecutableFile(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

}
