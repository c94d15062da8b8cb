// Stream checksums: per piece, four 64-bit lanes of multiply-rotate rounds over 32-byte stripes, seeded by the piece's
// number and mixed at its end; the pieces' hashes summed and mixed with the length. Fast enough to run beside a read
// or a write at the disk's speed.
#include "platform/fileops/StreamChecksum.h"

#include "platform/fileops/PositionedIo.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <system_error>

namespace platform {

namespace {

// Hashes a stream piece by piece and adds the hashes, so that one piece's share can be worked out
// without the others. Bytes pass from StreamChecksum::add into the current Piece, whose hash joins
// sum_ once it is full; value adds the unfinished piece and hands the total to finish.
// checksumAfterChanges rebuilds the same total from kept piece hashes and pieces read again, so it
// agrees with value only while both go through the same Piece and finish.
constexpr std::uint64_t prime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t prime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t prime3 = 0x165667B19E3779F9ULL;
constexpr std::size_t stripe = 32;
static_assert(StreamChecksum::pieceSize % stripe == 0, "pieces hold whole stripes");

// `bits` has to stay within 1 to 63: at 0 the right shift would be by 64, which is undefined.
std::uint64_t rotate(std::uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

// Copied with memcpy since `bytes` may have any alignment. The word is read in the machine's own
// byte order, so checksums match only between machines of the same order.
std::uint64_t word(const unsigned char* bytes)
{
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::uint64_t round(std::uint64_t lane, std::uint64_t input) { return rotate(lane + input * prime2, 31) * prime1; }

std::uint64_t avalanche(std::uint64_t value)
{
    value ^= value >> 33;
    value *= prime2;
    value ^= value >> 29;
    value *= prime3;
    return value ^ (value >> 32);
}

}

// The index goes into the lanes because the pieces' hashes are merely added: without it, two
// pieces that changed places would give the same sum.
StreamChecksum::Piece::Piece(std::uint64_t index)
    : index_(index), lanes_{prime1 + prime2 + index, prime2 ^ (index * prime3), index, (index * prime1) - prime1}
{
}

void StreamChecksum::Piece::addStripe(const unsigned char* bytes)
{
    for (std::size_t lane = 0; lane < lanes_.size(); ++lane)
        lanes_[lane] = round(lanes_[lane], word(bytes + 8 * lane));
    stripes_ += stripe;
}

void StreamChecksum::Piece::add(const unsigned char* bytes, std::size_t count)
{
    // A stripe left open by an earlier call is filled first, so the hash does not depend on how
    // the stream was cut. With 10 bytes pending and 40 given, 22 complete the stripe and the other
    // 18 become the new pending bytes.
    if (pendingLength_ != 0) {
        const std::size_t taken = std::min(count, stripe - pendingLength_);
        std::memcpy(pending_.data() + pendingLength_, bytes, taken);
        pendingLength_ += taken;
        bytes += taken;
        count -= taken;
        // Still short of a stripe: returning here keeps the copy at the end from overwriting the
        // pending bytes.
        if (pendingLength_ < stripe)
            return;
        addStripe(pending_.data());
        pendingLength_ = 0;
    }
    for (; count >= stripe; bytes += stripe, count -= stripe)
        addStripe(bytes);
    std::memcpy(pending_.data(), bytes, count);
    pendingLength_ = count;
}

// Works on a copy of the state, so a piece can be hashed part way and then added to further.
std::uint64_t StreamChecksum::Piece::hash() const
{
    std::uint64_t sum = size() * prime1 + index_;
    for (const std::uint64_t lane : lanes_)
        sum = rotate(sum ^ round(0, lane), 27) * prime1 + prime3;
    for (std::size_t at = 0; at < pendingLength_; ++at)
        sum = rotate(sum ^ (pending_[at] * prime3), 11) * prime1;
    return avalanche(sum);
}

void StreamChecksum::add(const void* bytes, std::size_t count)
{
    const auto* at = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        // Never zero, since a piece is replaced as soon as it is full. 100000 bytes on an empty
        // stream go as 65536 into piece 0 and 34464 into piece 1.
        const std::size_t taken = std::min(count, pieceSize - piece_.size());
        piece_.add(at, taken);
        at += taken;
        count -= taken;
        length_ += taken;
        if (piece_.size() == pieceSize) {
            const std::uint64_t hash = piece_.hash();
            sum_ += hash;
            if (keepPieces_)
                pieceSums_.push_back(hash);
            // length_ already counts the bytes just taken, so this is the next piece's number:
            // 65536 / 65536 = 1.
            piece_ = Piece(length_ / pieceSize);
        }
    }
}

std::uint64_t StreamChecksum::value() const
{
    // An empty piece is left out, so a stream ending on a piece boundary gives what
    // checksumAfterChanges gives, which hashes no piece past the end. The sum may wrap round 2^64.
    return finish(sum_ + (piece_.size() != 0 ? piece_.hash() : 0), length_);
}

std::uint64_t StreamChecksum::pieceHash(std::uint64_t index, const unsigned char* bytes, std::size_t count)
{
    Piece piece(index);
    piece.add(bytes, std::min(count, pieceSize));
    return piece.hash();
}

std::uint64_t StreamChecksum::finish(std::uint64_t sum, std::uint64_t length)
{
    return avalanche(sum ^ rotate(length * prime2, 17) ^ prime3);
}

namespace {

bool touches(std::uint64_t piece, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& changed)
{
    const std::uint64_t begin = piece * StreamChecksum::pieceSize;
    const std::uint64_t end = begin + StreamChecksum::pieceSize;
    // Both ranges exclude their end: a change of [0, 65536) touches piece 0 but not piece 1.
    return std::any_of(changed.begin(), changed.end(),
                       [&](const auto& range) { return range.first < end && begin < range.second; });
}

}

std::optional<std::uint64_t> checksumAfterChanges(const StreamChecksum& written, int descriptor, std::uint64_t length,
                                                  const std::vector<std::pair<std::uint64_t, std::uint64_t>>& changed)
{
    const std::vector<std::uint64_t>& sums = written.pieceSums();
    const auto bytes = std::make_unique<unsigned char[]>(StreamChecksum::pieceSize);
    std::uint64_t sum = 0;
    for (std::uint64_t piece = 0, begin = 0; begin < length; ++piece, begin += StreamChecksum::pieceSize) {
        // For a length of 150000, pieces 0 and 1 are whole and piece 2 has 18928 bytes. With a
        // change at [70000, 70010), piece 0 comes from the kept sums, while pieces 1 and 2 are
        // read.
        const std::size_t size = std::size_t(std::min<std::uint64_t>(StreamChecksum::pieceSize, length - begin));
        if (!touches(piece, changed)) {
            // A kept sum covers a whole piece, so it cannot serve one that the file's end now cuts
            // short.
            if (size == StreamChecksum::pieceSize && piece < sums.size()) {
                sum += sums[piece];
                continue;
            }
            if (begin + size != length)
                return std::nullopt;  // neither written whole nor changed: only the file's last piece is read as well
        }
        std::error_code error;
        // Fewer bytes than asked for means that the file ends before `length`, which counts as a
        // failure too.
        if (readAt(descriptor, bytes.get(), size, begin, error) != size || error)
            return std::nullopt;
        sum += StreamChecksum::pieceHash(piece, bytes.get(), size);
    }
    return StreamChecksum::finish(sum, length);
}

}
