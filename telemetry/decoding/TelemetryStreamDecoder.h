// TelemetryStreamDecoder.h: the decoding path of one telemetry stream, from bytes to a run's builder.
#pragma once

#include "telemetry/decoding/TelemetryNOLTParserTarget.h"
#include "telemetry/decoding/TelemetryStreamReader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

namespace telemetry {

class StringPool;
class TelemetryDataBaseBuilder;

// The first bytes of every telemetry stream: the head of its first ".value" object.
constexpr std::array<uint8_t, 8> telemetryStreamSignature = {0x0A, 0x23, 0x0D, 0x2E, 0x76, 0x61, 0x6C, 0x75};

// True when `count` is at least 8 and the bytes start with the stream signature.
bool fileSignatureMatches(const uint8_t* bytes, size_t count);

// A stream reader over a dispatcher with every telemetry parser target, feeding one builder.
class TelemetryStreamDecoder {
public:
    TelemetryStreamDecoder(StringPool& strings, TelemetryDataBaseBuilder& builder);

    // The bytes of complete values since the first call; see NoltStreamReader::feed.
    uint64_t feed(const uint8_t* bytes, size_t count);
    // The stream has ended: the carried tail is read once more and the builder is told.
    uint64_t finish();
    TelemetryNOLTParserTarget& dispatcher() { return dispatcher_; }

private:
    TelemetryDataBaseBuilder& builder_;
    TelemetryNOLTParserTarget dispatcher_;
    TelemetryStreamReader reader_;
    uint64_t received_ = 0;
};

// How a stream is cut into the pieces the reader is fed.
class PiecePlan {
public:
    static PiecePlan whole() { return PiecePlan(std::numeric_limits<size_t>::max(), false, 0); }
    // The blocks as they are read, each fed straight from the read: the stream is never held whole.
    static PiecePlan asRead() { return PiecePlan(0, false, 0); }
    // Pieces of `size` bytes (at least 1).
    static PiecePlan fixed(size_t size) { return PiecePlan(size == 0 ? 1 : size, false, 0); }
    // Pieces from 1 byte up to 64 KiB, mostly small, in an order the seed fixes.
    static PiecePlan random(uint32_t seed) { return PiecePlan(0, true, seed); }

    size_t nextPieceSize();
    bool feedsBlocksAsRead() const { return size_ == 0 && !random_; }

private:
    PiecePlan(size_t size, bool random, uint32_t seed) : size_(size), random_(random), generator_(seed) {}

    size_t size_;
    bool random_;
    std::mt19937 generator_;
};

// The stream could not be read.
class TelemetryReadError : public std::runtime_error {
public:
    explicit TelemetryReadError(const std::string& reason) : std::runtime_error(reason) {}
};

struct DecodedLength {
    uint64_t read = 0;      // bytes of the stream
    uint64_t consumed = 0;  // bytes of its complete values; fewer when it ends inside a value
};

// Reads `in` to its end, through a byte queue unless the plan takes the blocks as read, feeds the
// decoder the plan's pieces and finishes it.
// A stream without the signature, or a malformed one, raises UnparsableTelemetryData; what was
// decoded before stays in the database.
DecodedLength decodeTelemetryStream(std::istream& in, TelemetryStreamDecoder& decoder, PiecePlan plan);

}
