// What the classification rules say about the metric names one query meets, each rule store asked once per name.
#pragma once

#include "telemetry/decoding/MetricRuleTable.h"

#include <cstdint>
#include <vector>

namespace telemetry {

class TelemetryDataBase;

// The one memo of rule answers for the walks of a query: the rules cannot change while it holds the run's
// lock. Between queries a memo may be kept while it still holds: its answers depend on the rules only.
class NameRules {
public:
    explicit NameRules(TelemetryDataBase& database);
    NameRules(const NameRules&) = delete;
    NameRules& operator=(const NameRules&) = delete;

    // Whether the run's rules are still those the answers were learnt from.
    bool stillHolds() const { return rulesVersion_ == rulesVersionOf(database_); }

    // The name a span is counted under: the metric-summary rule's name, else the name itself.
    uint32_t summaryName(uint32_t nameId);
    // Whether a metric-summary rule gives the name a parent value.
    bool hasSummaryParent(uint32_t nameId);
    // A span's summary name and that name's time category, found with one probe once known.
    struct SpanClass {
        uint32_t name;
        int32_t timeCategory;
    };
    inline SpanClass spanClass(uint32_t nameId);
    // The time category value (1-based, -1 for none) and the event track value (-1 for none).
    int32_t timeCategory(uint32_t nameId);
    int32_t eventCategory(uint32_t nameId);
    // Whether the name's time rule has an auxiliary value: samples in such a metric count for its
    // package, and call trees that hide detailed metrics leave its own time out.
    bool hasTimeAuxiliary(uint32_t nameId);
    // Whether a tree-filter rule with a value leaves the name out of call trees that hide detailed metrics.
    bool isTreeFiltered(uint32_t nameId);
    // The three answers a call tree that hides detailed metrics asks of each span, with one probe once known.
    struct HiddenTreeClass {
        bool timeAuxiliary;
        bool treeFiltered;
        uint32_t summaryName;
    };
    inline HiddenTreeClass hiddenTreeClass(uint32_t nameId);
    // The chosen memory total metric or a name with a memory rule.
    bool isMemoryMetric(uint32_t nameId);
    bool isGPUMetric(uint32_t nameId);
    // The name's memory and GPU rules, null for none; valid until the next question.
    const MetricRuleResult* memoryRule(uint32_t nameId);
    const MetricRuleResult* gpuRule(uint32_t nameId);

private:
    enum Known : uint8_t { summary = 1, time = 2, event = 4, memory = 8, gpu = 16, span = 32, treeFilter = 64 };
    enum Flag : uint8_t { hasMemoryRule = 1, hasGPURule = 2, hasTimeAux = 4, filtered = 8, hasSummaryParentRule = 16 };

    struct Entry {
        uint32_t nameId;
        bool occupied;
        uint8_t known;
        uint8_t flags;
        uint32_t summaryName;
        int32_t timeCategory;
        int32_t eventCategory;
        int32_t summaryTimeCategory;
        MetricRuleResult memoryRule;
        MetricRuleResult gpuRule;
    };

    static uint32_t slotOf(uint32_t nameId, size_t capacity)
    {
        return uint32_t((nameId * 2654435761u) & (capacity - 1));
    }
    // The name's entry, added with nothing known on first use.
    inline Entry& entry(uint32_t nameId);
    // The answers asked for the first time.
    SpanClass learnSpanClass(uint32_t nameId);
    HiddenTreeClass learnHiddenTreeClass(uint32_t nameId);
    Entry& withSummaryRule(uint32_t nameId);
    Entry& withTimeRule(uint32_t nameId);
    // The entry with the store's rule in `rule` and `answer` set when there is one.
    Entry& withStoredRule(uint32_t nameId, Known question, Flag answer, MetricRuleTable& store,
                          MetricRuleResult Entry::*rule);
    Entry& insert(uint32_t nameId);
    uint32_t freeSlot(uint32_t nameId) const;
    void grow();
    static uint64_t rulesVersionOf(const TelemetryDataBase& database);

    TelemetryDataBase& database_;
    uint64_t rulesVersion_;
    std::vector<Entry> entries_;
    uint32_t used_ = 0;
};

// The lookups every node of a walk makes, inline; what is not known yet is learnt out of line.

inline NameRules::Entry& NameRules::entry(uint32_t nameId)
{
    const uint32_t mask = uint32_t(entries_.size() - 1);
    for (uint32_t slot = slotOf(nameId, entries_.size());; slot = (slot + 1) & mask) {
        Entry& candidate = entries_[slot];
        if (!candidate.occupied)
            return insert(nameId);
        if (candidate.nameId == nameId)
            return candidate;
    }
}

inline NameRules::SpanClass NameRules::spanClass(uint32_t nameId)
{
    if (const Entry& found = entry(nameId); found.known & span)
        return {found.summaryName, found.summaryTimeCategory};
    return learnSpanClass(nameId);
}

inline NameRules::HiddenTreeClass NameRules::hiddenTreeClass(uint32_t nameId)
{
    constexpr uint8_t answered = time | treeFilter | summary;
    if (const Entry& found = entry(nameId); (found.known & answered) == answered)
        return {bool(found.flags & hasTimeAux), bool(found.flags & filtered), found.summaryName};
    return learnHiddenTreeClass(nameId);
}

}
