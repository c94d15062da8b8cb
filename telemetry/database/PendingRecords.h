// What the builder holds back between frame entries, values and span exits, and the order its flush takes them in.
#pragma once

#include <cstdint>
#include <cstring>

namespace telemetry {

// Kinds of a pending value; 0 to 6 double as the value kinds of a span with a value.
enum class PendingKind : uint32_t {
    marker = 0,
    integer = 1,
    boolean = 2,
    real = 3,
    string = 4,
    rectangle = 5,
    uintArray = 6,
    profEnter = 8,  // opens a span named by the value's string id
    profExit = 9,   // closes the innermost open span
    noValue = 10,   // a span without value
};

struct PendingValue {
    uint32_t name;
    PendingKind kind;
    // By kind: an integer's 32 bits, a boolean's 0 or 1, a double's bits, a string id, a rectangle or
    // array index; the bytes of the value's cell.
    uint64_t value;
    uint64_t time;
};

// A double travels in a pending record's 64-bit value as its bits.
inline uint64_t doubleBits(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline double bitsToDouble(uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

struct PendingSpan {
    uint32_t name;
    PendingKind kind;  // marker (0) while being built
    uint64_t value;    // as a pending value's
    uint64_t start;
    uint64_t end;
    int32_t callDepth;  // -1 = none
};

// At equal times the flush takes the record with the lower rank first.
enum class PendingRank : uint8_t { spanEnd, zeroLengthSpanStart, value, spanStart, sample, allocation, none };

// The next record of one source in the flush; a used-up source's head comes after every record.
struct PendingHead {
    uint64_t time = UINT64_MAX;
    PendingRank rank = PendingRank::none;

    bool before(const PendingHead& other) const
    {
        return time < other.time || (time == other.time && rank < other.rank);
    }
};

// One start or end of a pending span, in the order the flush opens and closes them.
struct SpanEvent {
    PendingHead head;
    uint32_t span;  // position among the pending spans
};

}
