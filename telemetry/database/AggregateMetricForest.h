// The aggregated call tree that every tree query returns: one node per call path, entries summed.
#pragma once

#include "telemetry/database/AggregateMetric.h"
#include "telemetry/database/ForestChildren.h"
#include "telemetry/database/GenericMetricForest.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace telemetry {

class IFriendlyNameTranslator;

extern template class GenericMetricForest<AggregateMetric, 10>;

class AggregateMetricForest : public GenericMetricForest<AggregateMetric, 10> {
public:
    // Takes the database's names, so that a query adds nothing to the pool.
    explicit AggregateMetricForest(TelemetryDataBase& owner);
    AggregateMetricForest(const AggregateMetricForest& other);

    // Enters name under the innermost open node (found or created by name), or as a new top-level node.
    uint32_t openSpan(uint64_t time, uint32_t name, bool hasValue) final;
    // Enters again `times` times index, a span child that openSpan found or made and that would
    // find it again, the last time at lastEntry, and leaves it each time, with timeInside spent
    // inside in all; it stays closed.
    void reenterSpans(uint32_t index, uint32_t times, uint64_t lastEntry, uint64_t timeInside)
    {
        AggregateMetric& entered = node(index);
        entered.count = raisedCount(entered.count, times);
        entered.timeStamp = lastEntry;
        entered.cumulativeTime += timeInside;
    }
    // A count raised `times` times by one, going on from 1 past the top as an entry's does.
    static uint32_t raisedCount(uint32_t count, uint32_t times)
    {
        const uint64_t raised = uint64_t(count) + times;
        return raised <= UINT32_MAX ? uint32_t(raised) : uint32_t((raised - UINT32_MAX - 1) % UINT32_MAX + 1);
    }
    // Adds the time since the innermost open node's entry to its cumulative time and leaves it.
    void closeSpan(uint64_t time) final;
    // The parent's span child named name, its count raised by one, or a new child counted once.
    uint32_t addChild(uint32_t parentIndex, AggregateMetric& parent, uint32_t name, uint64_t time,
                      bool hasValue) final;
    void dumpFields(std::ostream& out, uint32_t index, bool showCounts, bool sorted) override;

    // Enters a node that carries allocation counts; the caller leaves it with closeSpan.
    uint32_t enterNode(uint64_t time, uint32_t name, uint64_t bytes, uint32_t allocations);
    void appendChildNode(uint32_t parentIndex, AggregateMetric& parent, uint32_t childIndex, AggregateMetric& child);
    // A node of that name and kind, all fields zero, linked nowhere.
    uint32_t newNode(uint32_t name, MetricKind kind);
    // The first child of parent with that name id, 0 when none.
    uint32_t findChildNamed(uint32_t parentIndex, uint32_t name) const;
    // To be called after children were relinked other than by addChild and appendChildNode.
    void childrenRelinked();
    // The nodes' estimate with the index of span children.
    uint64_t memoryUse() const;

    void dump(std::ostream& out, const std::string& lineEnd, bool showCounts, bool sorted);
    // Writes the span children of every top-level span with their display names, own and cumulative
    // times to "<user folder>/PeliscaDocuments/<name> <time stamp>.csv".
    void exportCSV(std::string_view name, IFriendlyNameTranslator& translator);

    bool incompleteData = false;
    bool invertedObjects = false;
    uint32_t totalSamples = 0;
    uint64_t totalOmbrelTime = 0;

private:
    static uint64_t spanChildKey(uint32_t parent, uint32_t name) { return uint64_t(parent) << 32 | name; }
    uint32_t findSpanChild(uint32_t parentIndex, uint32_t name);
    uint32_t findIndexedSpanChild(uint32_t parentIndex, uint32_t name);
    void indexSpanChildren(uint32_t parentIndex);
    void noteChild(uint32_t parentIndex, uint32_t childIndex, const AggregateMetric& child);

    // The first span child of each (parent, name) of parents with many children, so that entering a
    // call path finds each node at once however wide the tree; parents are indexed as they are
    // found wide, and a copy starts without the index.
    std::unordered_map<uint64_t, uint32_t> wideChildren_;
    std::unordered_set<uint32_t> wideParents_;
    // The span children found or made lately, by a hash of parent and name: a path entered again
    // finds its nodes with one probe each instead of a walk along their siblings. The slots grow
    // with the forest, forgetting what they held, so that they stay about as compact as its nodes.
    struct FoundChild {
        uint32_t parent;
        uint32_t name;
        uint32_t child;
    };
    FoundChild& foundChildSlot(uint32_t parentIndex, uint32_t name);
    std::vector<FoundChild> foundChildren_;
    unsigned foundChildBits_ = 0;
};

}
