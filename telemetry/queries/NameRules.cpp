// The per-query memo of rule answers, kept in a small open-addressing table.
#include "telemetry/queries/NameRules.h"

#include "telemetry/database/RunNames.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/ValueMetrics.h"

namespace telemetry {

namespace {

// Slots are found by masking with the size minus one, so the size must stay a power of two; grow
// keeps it so by doubling.
constexpr uint32_t firstCapacity = 128;  // a power of two

// A missing rule and a stored value of -1 give the same answer, so callers test for -1 alone.
int32_t ruleValue(MetricRuleTable& rules, uint32_t nameId)
{
    const std::optional<MetricRuleResult> rule = rules.lookup(nameId);
    return rule ? rule->value : -1;
}

}

// The version is taken before any answer is learnt, so a later rule change makes stillHolds return
// false.
NameRules::NameRules(TelemetryDataBase& database)
    : database_(database), rulesVersion_(rulesVersionOf(database)), entries_(firstCapacity)
{
}

// The stores' versions only grow, so their sum changes with any of them.
uint64_t NameRules::rulesVersionOf(const TelemetryDataBase& database)
{
    return uint64_t(database.metricSummaryStore.version()) + database.categoryStore.version()
           + database.eventStore.version() + database.treeFilterStore.version() + database.memoryStore.version()
           + database.gpuStore.version();
}

// Keeps the table at most half full, so that every probe ends at a free entry.
NameRules::Entry& NameRules::insert(uint32_t nameId)
{
    // The new entry is counted before the test: in 128 slots the 64th name still fits (2 * 64 =
    // 128), while the 65th (130) doubles the table first. Growing moves the entries, so references
    // and rule pointers taken earlier end here.
    if (2 * (used_ + 1) > entries_.size())
        grow();
    ++used_;
    // No known bit is set yet, so the values after it are placeholders until a question is
    // answered.
    return entries_[freeSlot(nameId)] = {nameId, true, 0, 0, 0, -1, -1, -1, {-1, -1, -1}, {-1, -1, -1}};
}

// Probes linearly without comparing names, so it must be called only for a name that has no entry;
// otherwise the name would be stored twice.
uint32_t NameRules::freeSlot(uint32_t nameId) const
{
    const uint32_t mask = uint32_t(entries_.size() - 1);
    uint32_t slot = slotOf(nameId, entries_.size());
    while (entries_[slot].occupied)
        slot = (slot + 1) & mask;
    return slot;
}

void NameRules::grow()
{
    std::vector<Entry> old(entries_.size() * 2);
    old.swap(entries_);
    // A slot depends on the table's size, so kept entries are placed anew: a hash product with a
    // low byte of 200 starts at 72 in 128 slots and at 200 in 256. The number of names, used_,
    // does not change.
    for (const Entry& kept : old)
        if (kept.occupied)
            entries_[freeSlot(kept.nameId)] = kept;
}

NameRules::Entry& NameRules::withSummaryRule(uint32_t nameId)
{
    Entry& found = entry(nameId);
    if (!(found.known & summary)) {
        const std::optional<MetricRuleResult> rule = database_.metricSummaryStore.lookup(nameId);
        const std::optional<uint32_t> ruleName = summaryRuleName(database_, rule);
        found.summaryName = ruleName.value_or(nameId);
        if (rule && rule->parentValue != -1)
            found.flags |= hasSummaryParentRule;
        // A rule naming a string the run does not have yet may name it later: asked again each time.
        if (ruleName || !rule || rule->value < 0)
            found.known |= summary;
    }
    return found;
}

uint32_t NameRules::summaryName(uint32_t nameId)
{
    return withSummaryRule(nameId).summaryName;
}

bool NameRules::hasSummaryParent(uint32_t nameId)
{
    return withSummaryRule(nameId).flags & hasSummaryParentRule;
}

// Asking for the summary name's category may add its entry and move this one: it is looked up again.
NameRules::SpanClass NameRules::learnSpanClass(uint32_t nameId)
{
    const uint32_t name = summaryName(nameId);
    const int32_t category = timeCategory(name);
    Entry& found = entry(nameId);
    found.summaryTimeCategory = category;
    // Only a settled summary name may be served by spanClass's short path; setting the bit earlier
    // would fix the fallback name even after the run gains the rule's string.
    if (found.known & summary)
        found.known |= span;
    return {name, category};
}

NameRules::Entry& NameRules::withTimeRule(uint32_t nameId)
{
    Entry& found = entry(nameId);
    if (!(found.known & time)) {
        const std::optional<MetricRuleResult> rule = database_.categoryStore.lookup(nameId);
        found.timeCategory = rule ? rule->value : -1;
        if (rule && rule->auxValue != -1)
            found.flags |= hasTimeAux;
        found.known |= time;
    }
    return found;
}

int32_t NameRules::timeCategory(uint32_t nameId)
{
    return withTimeRule(nameId).timeCategory;
}

bool NameRules::hasTimeAuxiliary(uint32_t nameId)
{
    return withTimeRule(nameId).flags & hasTimeAux;
}

int32_t NameRules::eventCategory(uint32_t nameId)
{
    Entry& found = entry(nameId);
    if (!(found.known & event)) {
        found.eventCategory = ruleValue(database_.eventStore, nameId);
        found.known |= event;
    }
    return found.eventCategory;
}

bool NameRules::isTreeFiltered(uint32_t nameId)
{
    Entry& found = entry(nameId);
    if (!(found.known & treeFilter)) {
        if (ruleValue(database_.treeFilterStore, nameId) != -1)
            found.flags |= filtered;
        found.known |= treeFilter;
    }
    return found.flags & filtered;
}

// The three questions only read or add the name's own entry, which therefore stays where it is.
NameRules::HiddenTreeClass NameRules::learnHiddenTreeClass(uint32_t nameId)
{
    withTimeRule(nameId);
    isTreeFiltered(nameId);
    // Asked last, because its entry carries all three answers by then. If the summary name is not
    // settled, its bit stays clear and hiddenTreeClass comes back here next time.
    const Entry& found = withSummaryRule(nameId);
    return {bool(found.flags & hasTimeAux), bool(found.flags & filtered), found.summaryName};
}

// Memory and GPU rules share this path: the member pointer picks the field that receives the copy,
// question marks the store as asked even when it has no rule, and answer tells a found rule from
// the placeholder.
NameRules::Entry& NameRules::withStoredRule(uint32_t nameId, Known question, Flag answer, MetricRuleTable& store,
                                            MetricRuleResult Entry::*rule)
{
    Entry& found = entry(nameId);
    if (!(found.known & question)) {
        if (const std::optional<MetricRuleResult> stored = store.lookup(nameId)) {
            found.*rule = *stored;
            found.flags |= answer;
        }
        found.known |= question;
    }
    return found;
}

const MetricRuleResult* NameRules::memoryRule(uint32_t nameId)
{
    Entry& found = withStoredRule(nameId, memory, hasMemoryRule, database_.memoryStore, &Entry::memoryRule);
    // The flag decides, since the field holds placeholder values when there is no rule. The
    // pointer leads into the table and dangles once a new name makes it grow.
    return found.flags & hasMemoryRule ? &found.memoryRule : nullptr;
}

const MetricRuleResult* NameRules::gpuRule(uint32_t nameId)
{
    Entry& found = withStoredRule(nameId, gpu, hasGPURule, database_.gpuStore, &Entry::gpuRule);
    return found.flags & hasGPURule ? &found.gpuRule : nullptr;
}

bool NameRules::isMemoryMetric(uint32_t nameId)
{
    // The chosen total metric is compared here and not kept in the entry, because rulesVersionOf
    // does not cover that setting.
    return memoryRule(nameId) || isChosenMetric(database_.memoryTotalMetricId, nameId);
}

bool NameRules::isGPUMetric(uint32_t nameId)
{
    return gpuRule(nameId) != nullptr;
}

}
