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

struct Choice {
    uint64_t time = UINT64_MAX;
    Rank rank = Rank::none;

    void consider(uint64_t candidateTime, Rank candidateRank)
    {
        if (rank == Rank::none || candidateTime < time || (candidateTime == time && candidateRank < rank)) {
            time = candidateTime;
            rank = candidateRank;
        }
    }
};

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

// A span's end waits until its own start has been taken, so a zero-length span opens before it closes.
void TelemetryDataBaseBuilder::mergePending()
{
    spanStarted.assign(pendingSpans.size(), 0);
    depthStack.clear();
    size_t value = 0, start = 0, end = 0, sample = 0, allocation = 0;
    for (;;) {
        Choice next;
        if (end < pendingSpans.size() && spanStarted[end])
            next.consider(pendingSpans[end].end, Rank::spanEnd);
        if (start < spansByStart.size()) {
            const PendingSpan& span = pendingSpans[spansByStart[start]];
            next.consider(span.start, span.start == span.end ? Rank::zeroLengthSpanStart : Rank::spanStart);
        }
        if (value < pendingValues.size())
            next.consider(pendingValues[value].time, Rank::value);
        if (sample < pendingSamples.size())
            next.consider(pendingSamples[sample]->time, Rank::sample);
        if (allocation < pendingAllocations.size())
            next.consider(pendingAllocations[allocation]->time, Rank::allocation);

        switch (next.rank) {
        case Rank::spanEnd:
            closePendingSpan(pendingSpans[end++]);
            break;
        case Rank::zeroLengthSpanStart:
        case Rank::spanStart:
            spanStarted[spansByStart[start]] = 1;
            openPendingSpan(pendingSpans[spansByStart[start++]]);
            break;
        case Rank::value: {
            const PendingValue& taken = pendingValues[value++];
            addValueToForest(taken.kind, taken.name, taken.value, taken.time);
            break;
        }
        case Rank::sample:
            placeSample(*pendingSamples[sample++]);
            break;
        case Rank::allocation:
            placeAllocation(*pendingAllocations[allocation++]);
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
    const std::vector<uint32_t>& topLevel = forest.topLevel;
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
