// The builder's flush: pending values, spans, samples and allocations merged into the forest in time order.
#include "telemetry/database/TelemetryDataBaseBuilder.h"

#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/threed/CommandArena.h"

#include <algorithm>
#include <string>

namespace telemetry {

namespace {

// At equal times the source with the lower rank goes first.
enum class Rank { spanEnd, zeroLengthSpanStart, value, spanStart, sample, allocation, none };

// The next record of one source; a used-up source's head comes after every record.
struct Head {
    uint64_t time = UINT64_MAX;
    Rank rank = Rank::none;

    bool before(const Head& other) const { return time < other.time || (time == other.time && rank < other.rank); }
};

template <typename Record>
Head headOf(const std::vector<Record*>& records, size_t at, Rank rank)
{
    return at < records.size() ? Head{records[at]->time, rank} : Head{};
}

Head valueHead(const std::vector<PendingValue>& values, size_t at)
{
    return at < values.size() ? Head{values[at].time, Rank::value} : Head{};
}

// A span's end waits until its own start has been taken.
Head spanEndHead(const std::vector<PendingSpan>& spans, const std::vector<uint8_t>& started, size_t at)
{
    return at < spans.size() && started[at] ? Head{spans[at].end, Rank::spanEnd} : Head{};
}

Head spanStartHead(const std::vector<PendingSpan>& spans, const std::vector<uint32_t>& byStart, size_t at)
{
    if (at == byStart.size())
        return {};
    const PendingSpan& span = spans[byStart[at]];
    return {span.start, span.start == span.end ? Rank::zeroLengthSpanStart : Rank::spanStart};
}

}

void TelemetryDataBaseBuilder::flushPending()
{
    if (ownCommandArena)
        ownCommandArena->reset();
    orderSpansByStart();
    mergePending();
    clearPending();
    resolveSampleStacks();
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

// The sources are merged by their heads; only the head of the source taken from (and the span-end
// head, once the start it waits for is taken) changes, so a zero-length span opens before it closes.
void TelemetryDataBaseBuilder::mergePending()
{
    spanStarted.assign(pendingSpans.size(), 0);
    depthStack.clear();
    size_t value = 0, start = 0, end = 0, sample = 0, allocation = 0;
    Head heads[] = {spanEndHead(pendingSpans, spanStarted, end), spanStartHead(pendingSpans, spansByStart, start),
                    valueHead(pendingValues, value), headOf(pendingSamples, sample, Rank::sample),
                    headOf(pendingAllocations, allocation, Rank::allocation)};
    Head& endHead = heads[0];
    for (;;) {
        Head* next = &heads[0];
        for (Head& head : heads)
            if (head.before(*next))
                next = &head;

        switch (next->rank) {
        case Rank::spanEnd:
            closePendingSpan(pendingSpans[end++]);
            endHead = spanEndHead(pendingSpans, spanStarted, end);
            break;
        case Rank::zeroLengthSpanStart:
        case Rank::spanStart: {
            const uint32_t started = spansByStart[start++];
            spanStarted[started] = 1;
            openPendingSpan(pendingSpans[started]);
            *next = spanStartHead(pendingSpans, spansByStart, start);
            if (started == end)
                endHead = spanEndHead(pendingSpans, spanStarted, end);
            break;
        }
        case Rank::value: {
            const PendingValue& taken = pendingValues[value++];
            addValueToForest(taken.kind, taken.name, taken.value, taken.time);
            *next = valueHead(pendingValues, value);
            break;
        }
        case Rank::sample:
            placeSample(*pendingSamples[sample++]);
            *next = headOf(pendingSamples, sample, Rank::sample);
            break;
        case Rank::allocation:
            placeAllocation(*pendingAllocations[allocation++]);
            *next = headOf(pendingAllocations, allocation, Rank::allocation);
            break;
        case Rank::none:
            return;
        }
    }
}

void TelemetryDataBaseBuilder::addValueToForest(PendingKind kind, uint32_t name, uint64_t value, uint64_t time)
{
    MetricForest& forest = database.forest;
    switch (kind) {
    case PendingKind::marker:
        return forest.addMarker(name, time);
    case PendingKind::integer:
        return forest.addIntValue(name, int32_t(value), time);
    case PendingKind::boolean:
        return forest.addBoolValue(name, value != 0, time);
    case PendingKind::real:
        return forest.addDoubleValue(name, bitsToDouble(value), time);
    case PendingKind::string:
        return forest.addStringValue(name, uint32_t(value), time);
    case PendingKind::rectangle:
        return forest.addRectangleValue(name, uint32_t(value), time);
    case PendingKind::uintArray:
        return forest.addUintArrayValue(name, uint32_t(value), time);
    case PendingKind::profEnter:
        forest.openSpan(time, uint32_t(value), false);
        return;
    case PendingKind::profExit:
        return forest.closeSpan(time);
    case PendingKind::noValue:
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

void TelemetryDataBaseBuilder::clearPending()
{
    pendingValues.clear();
    pendingSpans.clear();
    pendingSamples.clear();
    pendingAllocations.clear();
}

}
