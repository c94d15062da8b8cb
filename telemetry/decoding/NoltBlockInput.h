// NoltBlockInput.h: the reader's input once the carried tail is read, one block held by value.
#pragma once

#include "telemetry/decoding/BigEndian.h"
#include "telemetry/decoding/NoltInputView.h"
#include "telemetry/decoding/NoltU29.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace telemetry {

// The reads of NoltInputView over a single block, with the same shortages. Its few fields stay in
// registers as long as its address is never taken: pass it by value across calls that are not
// inlined.
class NoltBlockInput {
public:
    // The reader turns to this input only when no earlier attempt delivered part of a value.
    static constexpr bool replays = false;

    NoltBlockInput(const uint8_t* at, const uint8_t* end) : at_(at), end_(end) {}

    NoltInputView::Position position() const { return {at_, end_, nullptr, nullptr}; }
    size_t available() const { return size_t(end_ - at_); }

    [[gnu::always_inline]] uint8_t readByte()
    {
        if (at_ == end_)
            runShort(1);
        return *at_++;
    }

    [[gnu::always_inline]] int32_t readU29()
    {
        if (end_ - at_ < 4)
            return decodeU29Bytewise(*this);
        return decodeU29(at_);
    }

    [[gnu::always_inline]] double readDouble()
    {
        if (available() < 8)
            runShort(8 - available());
        const double value = loadBigEndianDouble(at_);
        at_ += 8;
        return value;
    }

    [[gnu::always_inline]] const uint8_t* readRun(size_t n, std::vector<uint8_t>&)
    {
        if (available() < n)
            runShort(n - available());
        const uint8_t* run = at_;
        at_ += n;
        return run;
    }

private:
    [[noreturn]] static void runShort(size_t missing) { throw BufferEmpty{missing}; }

    const uint8_t* at_;
    const uint8_t* end_;
};

}
