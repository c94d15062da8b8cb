// Copying what an open file descriptor reads, in pieces, up to its end or a limit, or a range of its bytes.
#include "platform/fileops/DescriptorCopy.h"

#include "platform/fileops/PositionedIo.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace platform {

// Moves bytes from a descriptor to a writer through a 64 KiB stack buffer. One form reads from the
// descriptor's current position and treats an early end as success; the other reads at explicit
// offsets and treats it as an error. Both stop at the first failure.
std::error_code copyToEnd(int in, const std::function<std::error_code(const char* bytes, std::size_t count)>& write,
                          std::uint64_t limit)
{
    char piece[65536];
    while (limit > 0) {
        const ssize_t got = ::read(in, piece, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof piece, limit)));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and a success; a negative result carries errno.
        if (got <= 0)
            return got == 0 ? std::error_code() : std::error_code(errno, std::system_category());
        if (const std::error_code error = write(piece, static_cast<std::size_t>(got)))
            return error;
        limit -= static_cast<std::uint64_t>(got);
    }
    return {};
}

std::error_code copyRange(int in, std::uint64_t offset, std::uint64_t length, OutputFile& out)
{
    char piece[65536];
    while (length > 0) {
        // For a length of 70000 the first pass asks for 65536 bytes and the second for 4464.
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof piece, length));
        std::error_code error;
        const std::size_t got = readAt(in, piece, wanted, offset, error);
        if (error)
            return error;
        // A short read means the file ended inside the range, so nothing of this piece is written.
        if (got < wanted)
            return std::make_error_code(std::errc::io_error);
        if ((error = out.write(piece, got)))
            return error;
        offset += got;
        length -= got;
    }
    return {};
}

std::error_code copyToEnd(int in, OutputFile& out, std::uint64_t limit)
{
    return copyToEnd(
        in, [&out](const char* bytes, std::size_t count) { return out.write(bytes, count); }, limit);
}

}
