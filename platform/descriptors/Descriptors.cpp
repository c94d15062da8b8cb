// Descriptor counts read from the process's descriptor folder, limits through getrlimit and setrlimit.
#include "platform/descriptors/Descriptors.h"

#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <optional>
#include <sys/resource.h>

namespace platform {

namespace {

// The open descriptors, not counting the one that lists them: all `limit` when none is left to list them with; none
// when they cannot be listed for another reason.
std::optional<std::size_t> openDescriptors(std::size_t limit)
{
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder) {
        if (errno == EMFILE || errno == ENFILE)
            return limit;
        return std::nullopt;
    }
    std::size_t entries = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.')
            ++entries;
    }
    ::closedir(folder);
    return entries - 1;
}

}

bool raiseDescriptorLimit()
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
        return false;
    if (files.rlim_cur == files.rlim_max)
        return true;
    files.rlim_cur = files.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &files) == 0;
}

std::size_t descriptorsLeft()
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY || files.rlim_cur >= SIZE_MAX)
        return SIZE_MAX;
    const auto limit = static_cast<std::size_t>(files.rlim_cur);
    const std::optional<std::size_t> open = openDescriptors(limit);
    if (!open)
        return SIZE_MAX;
    return limit > *open ? limit - *open : 0;
}

}
