// The node of an aggregated call tree: one call path with its summed times, counts, bytes and allocations.
#pragma once

#include "telemetry/database/MetricNode.h"

#include <cstdint>

namespace telemetry {

// Siblings form a ring through 16-bit deltas, with far links in the forest's overflow maps.
struct AggregateMetric {
    static constexpr bool childrenInNodeOrder = false;

    uint32_t nameAndKind;
    uint32_t startOffset;
    int16_t nextSibling;
    int16_t lastChild;
    uint32_t valueCell;
    uint64_t timeStamp;
    uint64_t cumulativeTime;
    uint64_t ownTime;
    uint32_t count;
    uint64_t cumulativeBytes;
    uint64_t ownBytes;
    uint32_t cumulativeAllocations;
    uint32_t ownAllocations;
    bool leftTruncated;
    bool rightTruncated;
    bool isZQFunction;
    bool isZQObject;
    uint32_t displayNameId;  // cached friendly display name, 0 until computed
    uint32_t parentId;
};
static_assert(sizeof(AggregateMetric) == 88, "an aggregated node is 88 bytes");

// The node's fifth word is a value node's cell index; aggregated spans keep their times elsewhere.
inline uint32_t& valueWord(AggregateMetric& node) { return node.valueCell; }
inline uint32_t valueWord(const AggregateMetric& node) { return node.valueCell; }

}
