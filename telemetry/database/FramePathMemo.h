// The aggregated nodes that sampled stacks' frames were entered as, so that a stack seen again is entered without a search.
#pragma once

#include "telemetry/database/StoredStack.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace telemetry {

class AggregateMetricForest;

// Valid for one forest while it only grows: a span child, once found under its parent, stays the
// one that name finds there, so the same stack entered under the same node meets the same nodes.
class FramePathMemo {
public:
    struct Path {
        const uint32_t* nodes;
        uint32_t length;
    };

    // Forgets every path when the forest is not the one the paths were recorded in.
    void use(const AggregateMetricForest* forest);
    // Forgets every path: to be called before a forest the paths may have been recorded in is freed.
    void forget();
    // The nodes recorded for the stack entered under parent.
    std::optional<Path> find(uint32_t parent, const StoredStack& stack) const;
    // Records the nodes the stack was entered as under parent, while the memo has room.
    void add(uint32_t parent, const StoredStack& stack, const std::vector<uint32_t>& nodes);

private:
    struct Entry {
        uint32_t parent;
        uint32_t stackAt;  // into words_, then the nodes
        uint32_t stackLength;
        uint32_t nodeCount;
    };

    static uint64_t keyOf(uint32_t parent, const StoredStack& stack);
    bool holds(const Entry& entry, uint32_t parent, const StoredStack& stack) const;

    const AggregateMetricForest* forest_ = nullptr;
    std::unordered_map<uint64_t, Entry> entries_;
    std::vector<uint32_t> words_;
};

}
