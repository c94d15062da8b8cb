// The hide rules of one call-tree copy, each name's answers looked up once.
#include "telemetry/queries/HideRules.h"

#include "telemetry/database/RunNames.h"

namespace telemetry {

namespace {

MetricRuleResult ruleOf(MetricRuleTable& store, uint32_t name)
{
    // A name without a rule reads as -1 in all three fields, the mark answers() tests for.
    return store.lookup(name).value_or(MetricRuleResult{-1, -1, -1});
}

}

const HideRules::Answers& HideRules::answers(uint32_t name)
{
    // Indexed by name id. Growing may move the entries, so a returned reference holds only until
    // the next call with a higher id.
    if (name >= answers_.size())
        answers_.resize(size_t(name) + 1);
    Answers& known = answers_[name];
    if (known.asked)
        return known;
    known.asked = true;
    known.leftOut = ruleOf(database_.categoryStore, name).auxValue != -1;
    known.filtered = ruleOf(database_.treeFilterStore, name).value != -1;
    const std::optional<uint32_t> summary = summaryRuleName(database_, name);
    known.summarised = summary.has_value();
    known.summaryName = summary.value_or(0);
    known.summaryParent = ruleOf(database_.metricSummaryStore, name).parentValue != -1;
    return known;
}

}
