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
// A path met again is not written at once: its entries are counted on the memo and settled into
// the forest later, in the order they were met, as entering and leaving each node would have.
class FramePathMemo {
    struct Entry;

public:
    struct Path {
        const uint32_t* nodes;
        uint32_t length;
        Entry* entry;
    };

    // Forgets every path when the forest is not the one the paths were recorded in.
    void use(AggregateMetricForest* forest);
    // Settles what was counted, then forgets every path: to be called before a forest the paths
    // may have been recorded in is freed.
    void forget();
    // The nodes recorded for the stack entered under parent.
    std::optional<Path> find(uint32_t parent, const StoredStack& stack);
    // Records the nodes the stack was entered as under parent, while the memo has room.
    void add(uint32_t parent, const StoredStack& stack, const std::vector<uint32_t>& nodes);

    // Counts one more entry of the path's nodes as functions at entryTime, each left one interval later.
    void countEntry(const Path& path, uint64_t entryTime, uint32_t interval);
    // Whether the node lies on a path whose entries are not settled yet; its fields must be settled
    // before it is written otherwise.
    bool holdsUnsettled(uint32_t node) const
    {
        return !unsettled_.empty() && node < recorded_.size() && recorded_[node];
    }
    // Writes the counted entries into the forest the paths were recorded in.
    void settle();

private:
    struct Entry {
        uint32_t parent;
        uint32_t stackAt;  // into words_, then the nodes
        uint32_t stackLength;
        uint32_t nodeCount;
        // Entries counted since the last settling: how many, the time inside, and the last one.
        uint32_t entries = 0;
        uint64_t timeInside = 0;
        uint64_t lastEntryTime = 0;
        uint64_t lastEntryOrder = 0;
    };

    static uint64_t keyOf(uint32_t parent, const StoredStack& stack);
    bool holds(const Entry& entry, uint32_t parent, const StoredStack& stack) const;

    AggregateMetricForest* forest_ = nullptr;
    std::unordered_map<uint64_t, Entry> entries_;
    std::vector<uint32_t> words_;
    std::vector<bool> recorded_;  // by node: lies on a recorded path
    std::vector<Entry*> unsettled_;
    uint64_t entryOrder_ = 0;
};

}
