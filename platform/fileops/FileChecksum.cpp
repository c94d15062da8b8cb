// File checksums: the stream checksum of every byte of a file, read in pieces where they lie.
#include "platform/fileops/FileChecksum.h"

#include "platform/descriptors/Descriptor.h"
#include "platform/fileops/PositionedIo.h"
#include "platform/fileops/StreamChecksum.h"

#include <memory>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

// Feeds a file to a StreamChecksum in pieces of 1 MiB read at explicit offsets, so the
// descriptor's own position plays no part. The overload taking a name opens the file, checks its
// kind and hands the descriptor to the other.
constexpr std::size_t readSize = std::size_t(1) << 20;

}

std::optional<std::uint64_t> fileChecksum(int descriptor)
{
    const auto piece = std::make_unique<unsigned char[]>(readSize);
    StreamChecksum checksum;
    for (std::uint64_t offset = 0;;) {
        std::error_code error;
        const std::size_t read = readAt(descriptor, piece.get(), readSize, offset, error);
        if (error)
            return std::nullopt;
        checksum.add(piece.get(), read);
        // A short piece marks the end. A file of exactly 1 MiB therefore takes a second read,
        // which adds 0 bytes.
        if (read < readSize)
            return checksum.value();
        offset += read;
    }
}

std::optional<std::uint64_t> fileChecksum(const std::filesystem::path& name)
{
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer; the S_ISREG test then
    // refuses it.
    const Descriptor opened(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (opened.get() < 0 || ::fstat(opened.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return fileChecksum(opened.get());
}

}
