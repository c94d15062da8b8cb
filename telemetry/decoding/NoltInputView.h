// NoltInputView.h: the reader's input, a carried tail followed by a new block, and its primitive reads.
#pragma once

#include "telemetry/decoding/BigEndian.h"
#include "telemetry/decoding/NoltU29.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace telemetry {

// Raised when the input holds fewer bytes than a read needs; never leaves NoltStreamReader::feed.
struct BufferEmpty {
    size_t missing;  // how many more bytes the read needs
};

// Reads go through the current segment, the carried tail while bytes are left there, then the new
// block; a read that does not fit into the current segment takes the slow path, which also steps
// from one segment to the next.
class NoltInputView {
public:
    // A value read from the carried tail may repeat events an earlier attempt delivered.
    static constexpr bool replays = true;

    struct Position {
        const uint8_t* at;
        const uint8_t* end;
        const uint8_t* next;     // the new block while the carried tail is read, else null
        const uint8_t* nextEnd;

        bool inCarry() const { return next != nullptr; }
        size_t available() const { return size_t(end - at) + size_t(nextEnd - next); }
    };

    // A carried tail without a block (the stream's end) is followed by an empty block at its end, so that it is
    // still read as the carried tail.
    void reset(const uint8_t* carry, size_t carryLength, const uint8_t* data, size_t dataLength)
    {
        if (carryLength == 0)
            at_ = {data, data + dataLength, nullptr, nullptr};
        else if (!data)
            at_ = {carry, carry + carryLength, carry + carryLength, carry + carryLength};
        else
            at_ = {carry, carry + carryLength, data, data + dataLength};
    }

    const Position& position() const { return at_; }
    size_t available() const { return at_.available(); }

    uint8_t readByte()
    {
        if (at_.at == at_.end)
            return readByteSlow();
        return *at_.at++;
    }

    // The Nolt 3 variable-length integer, sign-extended from 29 bits.
    int32_t readU29()
    {
        if (at_.end - at_.at < 4)
            return readU29Slow();
        return decodeU29(at_.at);
    }

    // 8 bytes, big-endian IEEE 754.
    double readDouble()
    {
        if (at_.end - at_.at < 8)
            return readDoubleSlow();
        const double value = loadBigEndianDouble(at_.at);
        at_.at += 8;
        return value;
    }

    // n bytes in place when they lie in one segment, else assembled in `scratch`.
    const uint8_t* readRun(size_t n, std::vector<uint8_t>& scratch)
    {
        if (size_t(at_.end - at_.at) < n)
            return readRunSlow(n, scratch);
        const uint8_t* run = at_.at;
        at_.at += n;
        return run;
    }

private:
    // Steps into the new block when the carried tail is used up; false when no byte is left.
    bool nextSegment();
    uint8_t readByteSlow();
    int32_t readU29Slow();
    double readDoubleSlow();
    const uint8_t* readRunSlow(size_t n, std::vector<uint8_t>& scratch);

    Position at_{};
};

}
