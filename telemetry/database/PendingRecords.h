// What the builder holds back between frame entries, values and span exits, and the order its flush takes them in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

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
    PendingValue(uint32_t name_, PendingKind kind_, uint64_t value_, uint64_t time_)
        : name(name_), kind(kind_), value(value_), time(time_)
    {
    }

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
    PendingSpan(uint32_t name_, PendingKind kind_, uint64_t value_, uint64_t start_, uint64_t end_)
        : name(name_), kind(kind_), value(value_), start(start_), end(end_)
    {
    }

    uint32_t name;
    PendingKind kind;
    uint64_t value;  // as a pending value's
    uint64_t start;
    uint64_t end;
    int32_t callDepth = -1;  // -1 = none
};

// The records of one kind held back until the flush. Room is tested apart from the append, so an
// append into room makes no call; the storage is kept between flushes.
template <typename Record>
class PendingList {
    static_assert(std::is_trivially_copyable_v<Record>, "records are moved bytewise");

public:
    PendingList() = default;
    ~PendingList() { std::free(begin_); }
    PendingList(const PendingList&) = delete;
    PendingList& operator=(const PendingList&) = delete;

    bool hasRoom() const { return end_ != capacityEnd_; }

    template <typename... Fields>
    Record& appendIntoRoom(Fields... fields)
    {
        return *new (end_++) Record(fields...);
    }

    template <typename... Fields>
    Record& append(Fields... fields)
    {
        if (!hasRoom())
            grow();
        return appendIntoRoom(fields...);
    }

    void clear() { end_ = begin_; }
    bool empty() const { return end_ == begin_; }
    size_t size() const { return size_t(end_ - begin_); }
    Record& back() { return end_[-1]; }
    const Record& back() const { return end_[-1]; }
    Record& operator[](size_t i) { return begin_[i]; }
    const Record& operator[](size_t i) const { return begin_[i]; }
    const Record* begin() const { return begin_; }
    const Record* end() const { return end_; }

private:
    [[gnu::noinline]] void grow()
    {
        const size_t count = size();
        const size_t capacity = count == 0 ? 64 : 2 * count;
        void* grown = std::realloc(static_cast<void*>(begin_), capacity * sizeof(Record));
        if (!grown)
            throw std::bad_alloc();
        begin_ = static_cast<Record*>(grown);
        end_ = begin_ + count;
        capacityEnd_ = begin_ + capacity;
    }

    Record* begin_ = nullptr;
    Record* end_ = nullptr;
    Record* capacityEnd_ = nullptr;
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
