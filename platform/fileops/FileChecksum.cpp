// File checksums: four 64-bit lanes of multiply-rotate rounds over 32-byte stripes, merged and mixed at the end, fast
// enough to run over a large capture at the speed of its reading.
#include "platform/fileops/FileChecksum.h"

#include "platform/descriptors/Descriptor.h"
#include "platform/fileops/PositionedIo.h"

#include <array>
#include <cstring>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

constexpr std::uint64_t prime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t prime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t prime3 = 0x165667B19E3779F9ULL;
constexpr std::size_t stripe = 32;
constexpr std::size_t pieceSize = std::size_t(1) << 20;  // a multiple of the stripe

std::uint64_t rotate(std::uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

std::uint64_t word(const unsigned char* bytes)
{
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::uint64_t round(std::uint64_t lane, std::uint64_t input) { return rotate(lane + input * prime2, 31) * prime1; }

class Checksum {
public:
    // Whole stripes; `count` a multiple of the stripe.
    void addStripes(const unsigned char* bytes, std::size_t count)
    {
        for (std::size_t at = 0; at < count; at += stripe)
            for (std::size_t lane = 0; lane < lanes_.size(); ++lane)
                lanes_[lane] = round(lanes_[lane], word(bytes + at + 8 * lane));
        length_ += count;
    }

    // The bytes after the last whole stripe, then the end.
    std::uint64_t finish(const unsigned char* bytes, std::size_t count) const
    {
        std::uint64_t sum = length_ + count;
        for (std::size_t lane = 0; lane < lanes_.size(); ++lane)
            sum = rotate(sum ^ round(0, lanes_[lane]), 27) * prime1 + prime3;
        for (std::size_t at = 0; at < count; ++at)
            sum = rotate(sum ^ (bytes[at] * prime3), 11) * prime1;
        sum ^= sum >> 33;
        sum *= prime2;
        sum ^= sum >> 29;
        sum *= prime3;
        return sum ^ (sum >> 32);
    }

private:
    std::array<std::uint64_t, 4> lanes_{prime1 + prime2, prime2, 0, std::uint64_t(0) - prime1};
    std::uint64_t length_ = 0;
};

}

std::optional<std::uint64_t> fileChecksum(int descriptor)
{
    const auto piece = std::make_unique<unsigned char[]>(pieceSize);
    Checksum checksum;
    std::uint64_t offset = 0;
    for (;;) {
        std::error_code error;
        const std::size_t read = readAt(descriptor, piece.get(), pieceSize, offset, error);
        if (error)
            return std::nullopt;
        if (read < pieceSize) {
            const std::size_t whole = read - read % stripe;
            checksum.addStripes(piece.get(), whole);
            return checksum.finish(piece.get() + whole, read - whole);
        }
        checksum.addStripes(piece.get(), read);
        offset += read;
    }
}

std::optional<std::uint64_t> fileChecksum(const std::filesystem::path& name)
{
    const Descriptor opened(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (opened.get() < 0 || ::fstat(opened.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return fileChecksum(opened.get());
}

}
