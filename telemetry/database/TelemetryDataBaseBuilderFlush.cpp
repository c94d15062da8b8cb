// The builder's flush: pending values, spans, samples and allocations merged into the forest in time order.
#include "telemetry/database/TelemetryDataBaseBuilder.h"

#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/threed/CommandArena.h"

#include <algorithm>
#include <string>

namespace telemetry {

namespace {

using Rank = PendingRank;
using Head = PendingHead;

Head spanStartHead(const PendingSpan& span)
{
    return {span.start, span.start == span.end ? Rank::zeroLengthSpanStart : Rank::spanStart};
}

}

// The values alone, for a flush without samples and allocations: most flushes have none of them.
class TelemetryDataBaseBuilder::ValuesOnly {
public:
    explicit ValuesOnly(TelemetryDataBaseBuilder& builder)
        : builder_(builder), next_(builder.pendingValues.begin()), end_(builder.pendingValues.end())
    {
    }

    bool anyBefore(const Head& event) const { return next_ != end_ && Head{next_->time, Rank::value}.before(event); }

    // Adds the values that come before a span event. Inlined, as the values it adds are, into the merge's loop
    // over the spans, which calls it for most spans.
    [[gnu::always_inline]] void takeBefore(const Head& event)
    {
        for (; anyBefore(event); ++next_)
            builder_.addPendingValue(*next_);
    }

    void takeRest() { takeBefore(Head{}); }

private:
    TelemetryDataBaseBuilder& builder_;
    const PendingValue* next_;
    const PendingValue* end_;
};

// The values, samples and allocations, merged by their heads.
class TelemetryDataBaseBuilder::AllOtherRecords {
public:
    explicit AllOtherRecords(TelemetryDataBaseBuilder& builder) : builder_(builder)
    {
        heads_[value] = valueHead();
        heads_[sample] = recordHead(builder.pendingSamples, samples_, Rank::sample);
        heads_[allocation] = recordHead(builder.pendingAllocations, allocations_, Rank::allocation);
        pickNext();
    }

    bool anyBefore(const Head& event) const { return heads_[next_].before(event); }

    void takeBefore(const Head& event)
    {
        while (anyBefore(event))
            takeNext();
    }

    void takeRest() { takeBefore(Head{}); }

private:
    enum Source { value, sample, allocation };

    void takeNext()
    {
        switch (next_) {
        case value:
            builder_.addPendingValue(builder_.pendingValues[values_++]);
            heads_[value] = valueHead();
            break;
        case sample:
            builder_.placeSample(*builder_.pendingSamples[samples_++]);
            heads_[sample] = recordHead(builder_.pendingSamples, samples_, Rank::sample);
            break;
        case allocation:
            builder_.placeAllocation(*builder_.pendingAllocations[allocations_++]);
            heads_[allocation] = recordHead(builder_.pendingAllocations, allocations_, Rank::allocation);
            break;
        }
        pickNext();
    }

    Head valueHead() const
    {
        const PendingList<PendingValue>& values = builder_.pendingValues;
        return values_ < values.size() ? Head{values[values_].time, Rank::value} : Head{};
    }

    template <typename Record>
    static Head recordHead(const std::vector<Record*>& records, size_t at, Rank rank)
    {
        return at < records.size() ? Head{records[at]->time, rank} : Head{};
    }

    void pickNext()
    {
        next_ = value;
        if (heads_[sample].before(heads_[next_]))
            next_ = sample;
        if (heads_[allocation].before(heads_[next_]))
            next_ = allocation;
    }

    TelemetryDataBaseBuilder& builder_;
    Head heads_[3];
    Source next_ = value;
    size_t values_ = 0, samples_ = 0, allocations_ = 0;
};

void TelemetryDataBaseBuilder::flushPending()
{
    if (ownCommandArena)
        ownCommandArena->reset();
    retiredCommandArena.reset();
    depthStack.clear();
    const bool newSamples = !pendingSamples.empty();
    if (!newSamples && pendingAllocations.empty()) {
        ValuesOnly values(*this);
        mergePending(values);
    } else {
        AllOtherRecords records(*this);
        mergePending(records);
    }
    clearPending();
    if (newSamples)
        resolveSampleStacks();
}

// Spans open and close in time order, each other record placed before the first span event it
// precedes. Spans that each start at or after the previous one's end simply open and close in turn.
template <typename Others>
void TelemetryDataBaseBuilder::mergePending(Others& others)
{
    if (pendingSpansNest) {
        orderSpanEvents();
        for (const SpanEvent& event : spanEvents) {
            others.takeBefore(event.head);
            if (event.head.rank == Rank::spanEnd)
                closePendingSpan(pendingSpans[event.span]);
            else
                openPendingSpan(pendingSpans[event.span]);
        }
    } else {
        for (const PendingSpan& span : pendingSpans) {
            others.takeBefore(spanStartHead(span));
            const Head end{span.end, Rank::spanEnd};
            if (span.kind == PendingKind::noValue && span.callDepth < 0 && !others.anyBefore(end)) {
                database.forest.addClosedSpan(span.start, span.end, span.name);
                continue;
            }
            openPendingSpan(span);
            others.takeBefore(end);
            closePendingSpan(span);
        }
    }
    others.takeRest();
}

// Span exits arrive in end order; walking them backwards with a stack yields, reversed, the start
// order with every enclosing span before the spans it encloses.
void TelemetryDataBaseBuilder::orderSpansByStart()
{
    spansByStart.clear();
    spanStack.clear();
    for (uint32_t i = uint32_t(pendingSpans.size()); i-- > 0;) {
        const uint64_t end = pendingSpans[i].end;
        while (!spanStack.empty() && pendingSpans[spanStack.back()].start >= end) {
            spansByStart.push_back(spanStack.back());
            spanStack.pop_back();
        }
        spanStack.push_back(i);
    }
    spansByStart.insert(spansByStart.end(), spanStack.rbegin(), spanStack.rend());
    std::reverse(spansByStart.begin(), spansByStart.end());
}

// Starts in start order and ends in end order, by their heads; an end waits until its own start has
// been taken, so a zero-length span opens before it closes.
void TelemetryDataBaseBuilder::orderSpanEvents()
{
    orderSpansByStart();
    const uint32_t count = uint32_t(pendingSpans.size());
    spanStarted.assign(count, 0);
    spanEvents.clear();
    for (uint32_t start = 0, end = 0; end < count;) {
        const Head startHead = start < count ? spanStartHead(pendingSpans[spansByStart[start]]) : Head{};
        const Head endHead{pendingSpans[end].end, Rank::spanEnd};
        if (spanStarted[end] && endHead.before(startHead)) {
            spanEvents.push_back({endHead, end++});
        } else {
            spanStarted[spansByStart[start]] = 1;
            spanEvents.push_back({startHead, spansByStart[start++]});
        }
    }
}

[[gnu::always_inline]] inline void TelemetryDataBaseBuilder::addPendingValue(const PendingValue& value)
{
    addValueToForest(value.kind, value.name, value.value, value.time);
}

// A pending value's 64 bits are its cell's bytes, so every kind of value is added alike.
[[gnu::always_inline]] inline void TelemetryDataBaseBuilder::addValueToForest(PendingKind kind, uint32_t name, uint64_t value, uint64_t time)
{
    static_assert(uint32_t(MetricKind::Integer) == uint32_t(PendingKind::integer) + 2
                      && uint32_t(MetricKind::UintArray) == uint32_t(PendingKind::uintArray) + 2,
                  "value kinds follow each other in the same order");
    MetricForest& forest = database.forest;
    if (kind >= PendingKind::integer && kind <= PendingKind::uintArray)
        return forest.addValueCell(name, MetricKind(uint32_t(kind) + 2), value, time);
    switch (kind) {
    case PendingKind::marker:
        return forest.addMarker(name, time);
    case PendingKind::profEnter:
        forest.openSpan(time, uint32_t(value), false);
        return;
    case PendingKind::profExit:
        return forest.closeSpan(time);
    default:
        return;
    }
}

// A span with a value opens as such, and its value becomes its first child.
void TelemetryDataBaseBuilder::openPendingSpan(const PendingSpan& span)
{
    MetricForest& forest = database.forest;
    if (span.kind == PendingKind::noValue) {
        forest.openSpan(span.start, span.name, false);
    } else if (span.name == names.zqEvent && span.kind == PendingKind::string) {
        std::string eventName = ".zq.event.";
        eventName += nameText(uint32_t(span.value));
        forest.openSpan(span.start, internString(database.strings, eventName), false);
    } else {
        forest.openSpan(span.start, span.name, true);
        addValueToForest(span.kind, span.name, span.value, span.start);
    }
    if (span.callDepth >= 0)
        depthStack.push_back({span.name, uint32_t(span.callDepth)});
}

void TelemetryDataBaseBuilder::closePendingSpan(const PendingSpan& span)
{
    database.forest.closeSpan(span.end);
    if (span.callDepth >= 0 && !depthStack.empty())
        depthStack.pop_back();
}

// The forest's `findTopLevelAfterLastScript`, scanning only the top-level nodes added since the last call.
uint32_t TelemetryDataBaseBuilder::findTopLevelAfterLastScript()
{
    MetricForest& forest = database.forest;
    const auto& topLevel = forest.topLevel;
    for (; scannedTopLevel < topLevel.size(); ++scannedTopLevel)
        if (forest.isScriptActivityName(nameIdOf(forest.node(topLevel[scannedTopLevel]))))
            lastScriptPosition = scannedTopLevel;
    return lastScriptPosition == UINT32_MAX ? MetricForest::none : forest.topLevelAfterScriptAt(lastScriptPosition);
}

void TelemetryDataBaseBuilder::placeSample(Sample& sample)
{
    sample.contextNode = findTopLevelAfterLastScript();
    if (!depthStack.empty() && !sample.customMetrics)
        sample.customMetrics = new std::vector<CustomMetric>(depthStack);
}

void TelemetryDataBaseBuilder::placeAllocation(AllocationRecord& allocation)
{
    if (allocation.stackId == 0)
        allocation.contextNode = database.forest.getOpenSpan();
}

inline void TelemetryDataBaseBuilder::clearPending()
{
    pendingSpansNest = false;
    pendingValues.clear();
    pendingSpans.clear();
    pendingSamples.clear();
    pendingAllocations.clear();
}

}
