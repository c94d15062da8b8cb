// The checksum of a stream of bytes, taken as they pass: 64 KiB pieces, each hashed under its number and summed, so
// that the checksum of a file changed in a few places can be made again from the sums of its other pieces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

class StreamChecksum {
public:
    static constexpr std::size_t pieceSize = std::size_t(1) << 16;

    // With `keepPieces`, the sum of every whole piece is kept (8 bytes a piece) for checksumAfterChanges.
    explicit StreamChecksum(bool keepPieces = false) : keepPieces_(keepPieces) {}

    // The next bytes of the stream.
    void add(const void* bytes, std::size_t count);
    std::uint64_t length() const { return length_; }
    // The checksum of the bytes added so far.
    std::uint64_t value() const;
    // The sums of the whole pieces added, first to last; empty unless kept.
    const std::vector<std::uint64_t>& pieceSums() const { return pieceSums_; }

    // The hash of piece `index` holding the bytes (at most a piece's worth), and the checksum of a stream of `length`
    // bytes whose pieces' hashes add up to `sum`.
    static std::uint64_t pieceHash(std::uint64_t index, const unsigned char* bytes, std::size_t count);
    static std::uint64_t finish(std::uint64_t sum, std::uint64_t length);

private:
    // The piece being added: its lanes over whole stripes, and the bytes after the last whole stripe.
    class Piece {
    public:
        explicit Piece(std::uint64_t index);
        void add(const unsigned char* bytes, std::size_t count);
        std::uint64_t hash() const;
        std::size_t size() const { return stripes_ + pendingLength_; }

    private:
        void addStripe(const unsigned char* stripe);

        std::uint64_t index_;
        std::array<std::uint64_t, 4> lanes_;
        std::size_t stripes_ = 0;  // bytes taken into the lanes
        std::array<unsigned char, 32> pending_{};
        std::size_t pendingLength_ = 0;
    };

    bool keepPieces_;
    std::uint64_t length_ = 0;
    std::uint64_t sum_ = 0;  // of the whole pieces
    Piece piece_{0};
    std::vector<std::uint64_t> pieceSums_;
};

// The checksum of the file behind the descriptor, `length` bytes long, which was written as `written` saw it and has
// changed since only in the byte ranges given ([from, to) each; a range may reach past what `written` saw). Only the
// pieces those ranges touch are read. None when a read fails or `written` kept no sums of the pieces it needs.
std::optional<std::uint64_t> checksumAfterChanges(const StreamChecksum& written, int descriptor, std::uint64_t length,
                                                  const std::vector<std::pair<std::uint64_t, std::uint64_t>>& changed);

}
