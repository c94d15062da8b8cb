// TelemetryStreamDecoder.cpp: the decoding objects of a stream, and a stream read through the byte queue.
#include "telemetry/decoding/TelemetryStreamDecoder.h"

#include "telemetry/database/StringPool.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/database/TelemetryExceptions.h"
#include "telemetry/decoding/ByteQueue.h"
#include "telemetry/decoding/TelemetryParserTargets.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace telemetry {

// Checks the stream signature, cuts the input into pieces and drives the decoder from the first
// byte to the end of the stream. decodeTelemetryStream either feeds each block straight from the
// read or passes the blocks through a byte queue and cuts the plan's pieces from it. Both paths
// check the signature on the first block before feeding anything, and both call finish() once
// after the last piece. The decoder gives the builder the byte count and passes the bytes to its
// reader, whose values reach the builder through the registered targets.
bool fileSignatureMatches(const uint8_t* bytes, size_t count)
{
    return count >= telemetryStreamSignature.size()
        && std::equal(telemetryStreamSignature.begin(), telemetryStreamSignature.end(), bytes);
}

namespace {

constexpr size_t kReadBlockSize = 1000000;

void checkSignature(const uint8_t* bytes, size_t count)
{
    if (!fileSignatureMatches(bytes, count))
        throw UnparsableTelemetryData("the data does not start with the telemetry stream signature");
}

size_t readBlock(std::istream& in, std::vector<uint8_t>& block)
{
    // A short read at the end of the stream sets failbit and eofbit, which is normal here; only
    // badbit counts as a failure. gcount() then tells how much of the block is filled.
    in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
    if (in.bad())
        throw TelemetryReadError("reading the stream failed");
    return static_cast<size_t>(in.gcount());
}

DecodedLength decodeBlocksAsRead(std::istream& in, TelemetryStreamDecoder& decoder)
{
    std::vector<uint8_t> block(kReadBlockSize);
    DecodedLength length;
    for (bool atEnd = false, first = true; !atEnd; first = false) {
        const size_t count = readBlock(in, block);
        // A block that is not full marks the end. A stream of exactly 2000000 bytes therefore
        // takes a third read, which returns 0 bytes and ends the loop.
        atEnd = count < block.size();
        // An empty stream also stops here, since 0 bytes are fewer than the signature needs.
        if (first)
            checkSignature(block.data(), count);
        length.read += count;
        if (count > 0)
            length.consumed = decoder.feed(block.data(), count);
    }
    length.consumed = decoder.finish();
    return length;
}

}

TelemetryStreamDecoder::TelemetryStreamDecoder(StringPool& strings, TelemetryDataBaseBuilder& builder)
    : builder_(builder), dispatcher_(strings, &builder), reader_(dispatcher_)
{
    registerTelemetryParserTargets(dispatcher_);
}

uint64_t TelemetryStreamDecoder::feed(const uint8_t* bytes, size_t count)
{
    received_ += count;
    // Told before the reader runs, so the builder's byte count already covers this piece while its
    // values are committed.
    builder_.setReceivedBytes(received_);
    return reader_.feed(bytes, count);
}

uint64_t TelemetryStreamDecoder::finish()
{
    // The reader goes first because the carried tail may still complete values; the builder must
    // have them before it hears that the stream is closed.
    const uint64_t consumed = reader_.finish();
    builder_.streamClosed();
    return consumed;
}

// Sizes spread over powers of two, so that single bytes and long runs both occur.
size_t PiecePlan::nextPieceSize()
{
    if (!random_)
        return size_;
    // Draws the exponent first, then a size from 1 to 2^bits: bits 0 gives 1, bits 4 gives 1 to
    // 16, bits 16 gives 1 to 65536.
    const uint32_t bits = std::uniform_int_distribution<uint32_t>(0, 16)(generator_);
    return 1 + std::uniform_int_distribution<size_t>(0, (size_t{1} << bits) - 1)(generator_);
}

DecodedLength decodeTelemetryStream(std::istream& in, TelemetryStreamDecoder& decoder, PiecePlan plan)
{
    if (plan.feedsBlocksAsRead())
        return decodeBlocksAsRead(in, decoder);
    ByteQueue queue;
    std::vector<uint8_t> block(kReadBlockSize);
    std::unique_ptr<uint8_t[]> piece;  // grown without zeroing: every byte is copied in before use
    size_t pieceCapacity = 0;
    DecodedLength length;
    size_t pieceSize = plan.nextPieceSize();
    bool first = true;
    for (bool atEnd = false; !atEnd;) {
        const size_t count = readBlock(in, block);
        atEnd = count < block.size();
        if (first)
            checkSignature(block.data(), count);
        first = false;
        queue.write(block.data(), count);
        length.read += count;
        // Before the end only full pieces leave the queue, and the rest waits for the next block.
        // With fixed pieces of 400000, the first full block yields two pieces and leaves 200000
        // bytes queued. At the end the remainder goes out as a shorter last piece.
        // PiecePlan::whole() asks for more than the queue can hold, so its single piece goes out
        // only at the end.
        while (queue.size() >= pieceSize || (atEnd && queue.size() > 0)) {
            const size_t taken = std::min(pieceSize, queue.size());
            if (taken > pieceCapacity) {
                piece.reset(new uint8_t[taken]);
                pieceCapacity = taken;
            }
            queue.read(piece.get(), taken);
            length.consumed = decoder.feed(piece.get(), taken);
            pieceSize = plan.nextPieceSize();
        }
    }
    length.consumed = decoder.finish();
    return length;
}

}
