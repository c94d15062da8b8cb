// The keys of a trace event and of its "args" that the trace targets read, told apart by their bytes alone.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace telemetry {

enum class TraceEventField : uint8_t { other, cat, ph, name, id, pid, tid, ts, args, id2, className };

namespace traceevent {

// The length of a text of up to 7 bytes in the top byte of a word, its bytes below, the first in the lowest
// byte as a load reads them; so texts that differ only by trailing zero bytes differ.
constexpr uint64_t wordOf(std::string_view text)
{
    uint64_t word = 0;
    for (size_t at = text.size(); at-- > 0;)
        word = word << 8 | uint8_t(text[at]);
    return word | uint64_t(text.size()) << 56;
}

inline uint64_t load16(const char* bytes)
{
    uint16_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

inline uint64_t load32(const char* bytes)
{
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// wordOf(key) for a key of 2 to 5 bytes, by at most two loads; 0 for any other length.
inline uint64_t shortKeyWord(std::string_view key)
{
    const char* bytes = key.data();
    const uint64_t length = uint64_t(key.size()) << 56;
    switch (key.size()) {
    case 2:
        return load16(bytes) | length;
    case 3:
        return (load16(bytes) | uint64_t(uint8_t(bytes[2])) << 16) | length;
    case 4:
        return load32(bytes) | length;
    case 5:
        return (load32(bytes) | uint64_t(uint8_t(bytes[4])) << 32) | length;
    default:
        return 0;
    }
}

}

// The field a key names; `other` for every key the trace targets do not read. Inline, as every key of a
// trace event passes here.
inline TraceEventField traceEventFieldOf(std::string_view key)
{
    using traceevent::wordOf;
    switch (traceevent::shortKeyWord(key)) {
    case wordOf("ph"):
        return TraceEventField::ph;
    case wordOf("ts"):
        return TraceEventField::ts;
    case wordOf("id"):
        return TraceEventField::id;
    case wordOf("pid"):
        return TraceEventField::pid;
    case wordOf("tid"):
        return TraceEventField::tid;
    case wordOf("cat"):
        return TraceEventField::cat;
    case wordOf("id2"):
        return TraceEventField::id2;
    case wordOf("name"):
        return TraceEventField::name;
    case wordOf("args"):
        return TraceEventField::args;
    case wordOf("class"):
        return TraceEventField::className;
    default:
        return TraceEventField::other;
    }
}

}
