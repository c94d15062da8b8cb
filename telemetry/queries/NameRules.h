// What the classification rules say about the metric names one query meets, each rule store asked once per name.
#pragma once

#include <cstdint>
#include <vector>

namespace telemetry {

class MetricRuleTable;
class TelemetryDataBase;

// Valid for one query: the rules cannot change while it holds the run's lock.
class NameRules {
public:
    explicit NameRules(TelemetryDataBase& database);
    NameRules(const NameRules&) = delete;
    NameRules& operator=(const NameRules&) = delete;

    // The name a span is counted under: the metric-summary rule's name, else the name itself.
    uint32_t summaryName(uint32_t nameId);
    // A span's summary name and that name's time category, found with one probe once known.
    struct SpanClass {
        uint32_t name;
        int32_t timeCategory;
    };
    SpanClass spanClass(uint32_t nameId);
    // The time category value (1-based, -1 for none) and the event track value (-1 for none).
    int32_t timeCategory(uint32_t nameId);
    int32_t eventCategory(uint32_t nameId);
    // Whether the name's time rule has an auxiliary value: samples in such a metric count for its package.
    bool hasTimeAuxiliary(uint32_t nameId);
    // The chosen memory total metric or a name with a memory rule.
    bool isMemoryMetric(uint32_t nameId);
    bool isGPUMetric(uint32_t nameId);

private:
    enum Known : uint8_t { summary = 1, time = 2, event = 4, memory = 8, gpu = 16, span = 32 };
    enum Flag : uint8_t { hasMemoryRule = 1, hasGPURule = 2, hasTimeAux = 4 };

    struct Entry {
        uint32_t nameId;
        bool occupied;
        uint8_t known;
        uint8_t flags;
        uint32_t summaryName;
        int32_t timeCategory;
        int32_t eventCategory;
        int32_t summaryTimeCategory;
    };

    // The name's entry, added with nothing known on first use.
    Entry& entry(uint32_t nameId);
    Entry& withTimeRule(uint32_t nameId);
    bool hasRule(uint32_t nameId, Known question, Flag answer, MetricRuleTable& store);
    Entry& insert(uint32_t nameId);
    uint32_t freeSlot(uint32_t nameId) const;
    void grow();

    TelemetryDataBase& database_;
    std::vector<Entry> entries_;
    uint32_t used_ = 0;
};

}
