// Small regular files read through a descriptor opened without blocking and without following a link.
#include "platform/fileops/SmallFile.h"

#include "platform/descriptors/Descriptor.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Whether the open file is a regular file no longer than `longest`.
bool smallRegularFile(int descriptor, std::size_t longest)
{
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0
        && static_cast<std::uintmax_t>(status.st_size) <= longest;
}

// Reads into `bytes` until they are full or the file ends, and cuts them to what was read; false on a read error.
bool readInto(int descriptor, std::string& bytes)
{
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t piece = ::read(descriptor, bytes.data() + got, bytes.size() - got);
        if (piece == 0)
            break;
        if (piece < 0 && errno == EINTR)
            continue;
        if (piece < 0)
            return false;
        got += static_cast<std::size_t>(piece);
    }
    bytes.resize(got);
    return true;
}

}

std::optional<std::string> readSmallRegularFile(const std::filesystem::path& file, std::size_t longest)
{
    const Descriptor descriptor(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (descriptor.get() < 0 || !smallRegularFile(descriptor.get(), longest))
        return std::nullopt;
    std::string bytes(longest + 1, '\0');  // one byte more shows a file grown past the bound
    if (!readInto(descriptor.get(), bytes) || bytes.size() > longest)
        return std::nullopt;
    return bytes;
}

}
