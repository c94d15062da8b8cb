// The run forest's 12-byte node, the node kinds and the packing of a name id with its kind.
#pragma once

#include "telemetry/database/TelemetryExceptions.h"

#include <cstdint>
#include <string>

namespace telemetry {

enum class MetricKind : uint8_t {
    Span = 0,
    SpanWithValue = 1,
    Marker = 2,
    Integer = 3,
    Boolean = 4,
    Double = 5,
    String = 6,
    Rectangle = 7,
    UintArray = 8,
};

// Its children lie in node order (PreorderLinks.h), so the node holds no links.
struct Metric {
    static constexpr bool childrenInNodeOrder = true;

    uint32_t nameAndKind;
    uint32_t startOffset;
    uint32_t durationOrValue;
};
static_assert(sizeof(Metric) == 12, "a run forest node is 12 bytes");

// The node's last word: a span's encoded duration; a value node's 32 bits of value, or a double's cell index.
inline uint32_t& valueWord(Metric& node) { return node.durationOrValue; }
inline uint32_t valueWord(const Metric& node) { return node.durationOrValue; }

constexpr uint32_t maxNameId = 0xFFFFFF;

// A link delta of this value means the target is kept in the forest's overflow map (ring-linked nodes).
constexpr int16_t overflowLink = -32768;

[[noreturn]] void rejectNameId(uint32_t nameId);

// Refuses ids that do not fit the node's 24 bits rather than storing another name's id.
inline void checkNameId(uint32_t nameId)
{
    if (nameId > maxNameId)
        rejectNameId(nameId);
}

inline uint32_t packNameAndKind(uint32_t nameId, MetricKind kind)
{
    checkNameId(nameId);
    return nameId | uint32_t(kind) << 24;
}

template <typename Node>
uint32_t nameIdOf(const Node& node) { return node.nameAndKind & maxNameId; }

template <typename Node>
MetricKind kindOf(const Node& node) { return MetricKind(node.nameAndKind >> 24); }

inline bool isSpanKind(MetricKind kind) { return uint8_t(kind) < 2; }

inline bool isValueKind(MetricKind kind) { return kind >= MetricKind::Integer && kind <= MetricKind::UintArray; }

inline const char* metricKindName(MetricKind kind)
{
    static const char* const names[] = {"\"SP\"", "\"SV\"", "\"N\"", "\"I\"", "\"B\"",
                                        "\"D\"",  "\"S\"",  "\"R\"", "\"A\""};
    return uint8_t(kind) < sizeof(names) / sizeof(names[0]) ? names[uint8_t(kind)] : "??";
}

}
