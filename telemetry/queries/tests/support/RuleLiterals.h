// Classification rules written as C++ literals, filled into a rule store as the scripts' tables would be.
#pragma once

#include "telemetry/decoding/MetricRuleTable.h"

#include <cstdint>
#include <initializer_list>

namespace telemetry::testing {

constexpr int32_t none = -1;

// One entry of a classification table; an entry without a prefix only widens the value range.
struct RuleLiteral {
    enum Match : uint8_t { prefix, exact, exactIgnored };

    const char* name;
    Match match;
    int32_t value;
    int32_t parentValue = none;
    int32_t auxValue = none;
};

inline void fillRules(MetricRuleTable& table, std::initializer_list<RuleLiteral> rules)
{
    table.clear();
    for (const RuleLiteral& rule : rules) {
        table.widenValueRange(rule.value);
        table.widenValueRange(rule.parentValue);
        table.widenValueRange(rule.auxValue);
        if (rule.name)
            table.addRule(rule.name, rule.match != RuleLiteral::prefix, rule.match == RuleLiteral::exactIgnored,
                          {rule.value, rule.parentValue, rule.auxValue});
    }
}

}
