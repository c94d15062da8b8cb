// MetricRuleTable.h: the classification of metric names by an ordered list of exact and prefix rules.
#pragma once

#include "telemetry/database/GrowableArray.h"
#include "telemetry/database/NameIdTable.h"
#include "telemetry/database/StringPool.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace telemetry {

struct MetricRuleResult {
    int32_t value;
    int32_t parentValue;
    int32_t auxValue;
};

// Each rule names a metric or a prefix of metric names; answers are cached per name id.
class MetricRuleTable {
public:
    // Cache entries hold rule index + 1 in 16 bits.
    static constexpr uint32_t maxRules = 32767;

    explicit MetricRuleTable(StringPool& strings);
    MetricRuleTable(const MetricRuleTable&) = delete;
    MetricRuleTable& operator=(const MetricRuleTable&) = delete;

    // The triple of the first rule that matches the name, none when no rule does or that rule
    // ignores the name. Safe for concurrent readers; a known name takes no lock. The rules change
    // only under the writer's lock, which readers exclude.
    std::optional<MetricRuleResult> lookup(uint32_t nameId);
    // The parentValue given with `value`, -1 for a negative value or when none was given.
    int32_t parentValue(int32_t value);
    // Largest value - smallest value + 1 over every value seen since the last refill.
    uint32_t valueCount() const;
    uint32_t ruleCount() const;
    StringPool& strings() const { return strings_; }
    // Changes whenever the rules do, so answers remembered outside the table can tell they still hold.
    uint32_t version() const { return version_.load(std::memory_order_acquire); }

    // Refilling, used by readMetricRules: forgets rules, cached answers and the value range (the
    // parent table stays), then takes rules one by one in order.
    void clear();
    void widenValueRange(int32_t value);
    // Interns the rule's name; with a value that is not negative, records its parentValue.
    void addRule(std::string_view name, bool exact, bool ignore, const MetricRuleResult& result);

private:
    struct Rule {
        uint32_t nameId;
        bool exact;
        bool ignore;
        MetricRuleResult result;
        std::string name;
    };

    int16_t classify(uint32_t nameId) const;

    StringPool& strings_;
    std::vector<Rule> rules_;
    NameIdTable<int16_t> cache_;
    GrowableArray<int32_t> parents_;
    int32_t smallestValue_ = -1;
    int32_t largestValue_ = -1;
    mutable std::shared_mutex mutex_;
    std::atomic<uint32_t> version_{0};
};

}
