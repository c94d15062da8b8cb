// Copying what an open file descriptor reads, in pieces, up to its end.
#include "platform/fileops/DescriptorCopy.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

std::error_code copyToEnd(int in, const std::function<std::error_code(const char* bytes, std::size_t count)>& write)
{
    char piece[65536];
    for (;;) {
        const ssize_t got = ::read(in, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0 ? std::error_code() : std::error_code(errno, std::system_category());
        if (const std::error_code error = write(piece, static_cast<std::size_t>(got)))
            return error;
    }
}

std::error_code copyToEnd(int in, OutputFile& out)
{
    return copyToEnd(in, [&out](const char* bytes, std::size_t count) { return out.write(bytes, count); });
}

}
