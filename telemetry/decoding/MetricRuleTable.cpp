// Metric rule table: first matching rule wins; exact rules compare ids, others test prefixes.
#include "telemetry/decoding/MetricRuleTable.h"

#include <mutex>
#include <stdexcept>

namespace telemetry {

namespace {

constexpr uint8_t unknownFill = 0xFF;  // -1 in every entry: not yet computed / no parent
constexpr uint32_t growthStep = 2000;
// Cached answers: 0 means classified without a usable rule, -1 means not classified yet. Rule
// entries start at 1, so they collide with neither.
constexpr int16_t noRule = 0;
constexpr int16_t notComputed = -1;

}

MetricRuleTable::MetricRuleTable(StringPool& strings)
    : strings_(strings), cache_(notComputed), parents_(unknownFill, growthStep)
{
}

std::optional<MetricRuleResult> MetricRuleTable::lookup(uint32_t nameId)
{
    // Answers that found no rule are cached too, so an unmatched name is not run through the list
    // again.
    int16_t entry = cache_.get(nameId);
    if (entry == notComputed) {
        entry = classify(nameId);
        cache_.set(nameId, entry);
    }
    // Undoes the shift made in classify: entry 3 stands for rules_[2].
    return entry == noRule ? std::nullopt : std::optional(rules_[entry - 1].result);
}

int16_t MetricRuleTable::classify(uint32_t nameId) const
{
    const char* text = strings_.getString(nameId);
    const std::string_view name = text ? std::string_view(text) : std::string_view();
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        const Rule& rule = rules_[i];
        // substr shortens its range to the name's end, so a name shorter than the rule cannot
        // match. For the rule "gc." the name "gc.mark" is cut to "gc." and matches. Without text,
        // only an exact rule can match, since it compares ids.
        const bool matches = rule.exact ? rule.nameId == nameId
                                        : text && name.substr(0, rule.name.size()) == rule.name;
        // An ignoring rule ends the search as well, so it hides the name from every later rule.
        // maxRules keeps i + 1 within int16_t.
        if (matches)
            return rule.ignore ? noRule : static_cast<int16_t>(i + 1);
    }
    return noRule;
}

int32_t MetricRuleTable::parentValue(int32_t value)
{
    std::shared_lock<std::shared_mutex> lock(mutex_);
    if (value < 0 || static_cast<uint32_t>(value) >= parents_.size())
        return -1;
    return parents_[static_cast<uint32_t>(value)];
}

uint32_t MetricRuleTable::valueCount() const
{
    std::shared_lock<std::shared_mutex> lock(mutex_);
    // The subtraction is done in 64 bits to avoid signed overflow. Values from 3 to 7 give 5; an
    // empty range, with both ends at -1, gives 1.
    return static_cast<uint32_t>(int64_t(largestValue_) - smallestValue_ + 1);
}

uint32_t MetricRuleTable::ruleCount() const
{
    std::shared_lock<std::shared_mutex> lock(mutex_);
    return static_cast<uint32_t>(rules_.size());
}

void MetricRuleTable::clear()
{
    std::unique_lock<std::shared_mutex> lock(mutex_);
    rules_.clear();
    // Cached entries are rule positions and would point at the wrong rules after a refill.
    cache_.clear();
    smallestValue_ = -1;
    largestValue_ = -1;
    version_.fetch_add(1, std::memory_order_release);
}

void MetricRuleTable::widenValueRange(int32_t value)
{
    // -1 means that no value was given, here and in the two bounds, so it must not widen the
    // range.
    if (value == -1)
        return;
    std::unique_lock<std::shared_mutex> lock(mutex_);
    if (smallestValue_ == -1 || value < smallestValue_)
        smallestValue_ = value;
    if (largestValue_ == -1 || value > largestValue_)
        largestValue_ = value;
}

void MetricRuleTable::addRule(std::string_view name, bool exact, bool ignore, const MetricRuleResult& result)
{
    std::unique_lock<std::shared_mutex> lock(mutex_);
    if (rules_.size() >= maxRules)
        throw std::length_error("a metric rule table holds at most 32767 rules");
    // Recorded for ignoring rules too. When two rules share a value, the later parentValue
    // replaces the earlier one.
    if (result.value >= 0)
        parents_[static_cast<uint32_t>(result.value)] = result.parentValue;
    const uint32_t nameId = internString(strings_, name);
    // The rule keeps its own copy of the text, so classify can test prefixes without asking the
    // pool for each rule.
    rules_.push_back(Rule{nameId, exact, ignore, result, std::string(strings_.getString(nameId))});
    // Raised after the rule is in place; the release order pairs with the acquire in version().
    version_.fetch_add(1, std::memory_order_release);
}

}
