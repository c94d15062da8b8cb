// Positioned reads and writes, retried where a signal or a short transfer stops them part way.
#include "platform/fileops/PositionedIo.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

std::size_t readAt(int descriptor, void* bytes, std::size_t length, std::uint64_t offset, std::error_code& error)
{
    error.clear();
    auto* into = static_cast<char*>(bytes);
    std::size_t done = 0;
    while (done < length) {
        // Each pass asks only for what is missing: of 10 bytes with 4 read, the next asks for 6 at
        // offset + 4 and puts them after the first 4.
        const ssize_t piece = ::pread(descriptor, into + done, length - done, off_t(offset + done));
        if (piece < 0 && errno == EINTR)
            continue;
        if (piece < 0)
            error.assign(errno, std::system_category());
        // Zero is the end of the file and leaves error clear, so a short count without an error
        // means the file ended first.
        if (piece <= 0)
            break;
        done += std::size_t(piece);
    }
    return done;
}

std::error_code writeAt(int descriptor, std::string_view bytes, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t piece = ::pwrite(descriptor, bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (piece < 0 && errno == EINTR)
            continue;
        if (piece < 0)
            return {errno, std::system_category()};
        // No progress and no errno: trying again could loop for ever.
        if (piece == 0)
            return std::make_error_code(std::errc::io_error);
        done += std::size_t(piece);
    }
    return {};
}

}
