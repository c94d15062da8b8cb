// The classification rules that decide what a call tree shows when detailed metrics are hidden.
#pragma once

#include "telemetry/database/TelemetryDataBase.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace telemetry {

// Asks the rule stores once per name for the length of one copy: the rules cannot change while
// the copy holds the run's lock.
class HideRules {
public:
    explicit HideRules(TelemetryDataBase& database) : database_(database) {}

    // A span whose time category has an auxiliary value: its own time is left out.
    bool isLeftOut(uint32_t name) { return answers(name).leftOut; }
    bool isFiltered(uint32_t name) { return answers(name).filtered; }
    // The name a metric-summary rule enters the node under, none without such a rule.
    std::optional<uint32_t> summaryName(uint32_t name)
    {
        const Answers& known = answers(name);
        return known.summarised ? std::optional<uint32_t>(known.summaryName) : std::nullopt;
    }
    // Whether a metric-summary rule gives the name a parent value.
    bool hasSummaryParent(uint32_t name) { return answers(name).summaryParent; }

private:
    struct Answers {
        bool asked = false;
        bool leftOut = false;
        bool filtered = false;
        bool summarised = false;
        bool summaryParent = false;
        uint32_t summaryName = 0;
    };

    const Answers& answers(uint32_t name);

    TelemetryDataBase& database_;
    std::vector<Answers> answers_;
};

}
