// Modification times from stat's nanosecond field.
#include "platform/filetimes/FileTimes.h"

#include <sys/stat.h>

namespace platform {

// Joins stat's seconds and nanoseconds into one microsecond count: 2 s and 1,999 ns give
// 2,000,001, the division dropping the rest.
std::optional<int64_t> modificationMicroseconds(const std::filesystem::path& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000 + status.st_mtim.tv_nsec / 1000;
}

}
