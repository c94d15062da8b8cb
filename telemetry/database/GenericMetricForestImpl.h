// The forest's construction, links, time segments, value cells and read-side searches.
#pragma once

#include "telemetry/database/ForestChildren.h"
#include "telemetry/database/GenericMetricForest.h"
#include "telemetry/database/TelemetryDataBase.h"

#include <algorithm>
#include <cstring>

namespace telemetry {

// Sets up and copies a forest and answers searches over its nodes. A time segment pairs a base
// time with the index of its first node, and a link between nodes is a 16-bit distance that spills
// into a map when it does not fit. For a frame lookup, the frame's start time goes to a bisection
// over topLevel, which holds node indexes in start order, and a position in that list comes back.
// Name tests and frame lookups keep their results in caches guarded by cacheLock.
template <typename Node, unsigned PageBits>
GenericMetricForest<Node, PageBits>::GenericMetricForest(TelemetryDataBase& owner, uint32_t enterName)
    : database(&owner), enterNameId(enterName), segmentBaseTimes{0}, segmentFirstNodes{0}
{
    if constexpr (!inNodeOrder) {
        siblingOverflow.rehash(11);
        childOverflow.rehash(11);
    }
    nodes.reset();
    valueCells.reset();
}

// Written out by hand because a mutex cannot be copied. The copy shares the database and leaves
// out functionNameCache, which refills on demand. A new field must be added here, or copies start
// with its default.
template <typename Node, unsigned PageBits>
GenericMetricForest<Node, PageBits>::GenericMetricForest(const GenericMetricForest& other)
    : database(other.database), lastTime(other.lastTime), outOfOrderTimesOK(other.outOfOrderTimesOK),
      nodes(other.nodes), enterNameId(other.enterNameId), incompleteFrames(other.incompleteFrames),
      segmentBaseTimes(other.segmentBaseTimes), segmentFirstNodes(other.segmentFirstNodes),
      newestSegmentBase(other.newestSegmentBase),
      singleSegment(other.singleSegment), siblingOverflow(other.siblingOverflow),
      childOverflow(other.childOverflow), preorderLinks(other.preorderLinks), valueCells(other.valueCells),
      valueNodeCount(other.valueNodeCount), scriptActivityCache(other.scriptActivityCache), dataValid(other.dataValid),
      openSpans(other.openSpans), topLevel(other.topLevel)
{
    std::copy(std::begin(other.frameLookupCache), std::end(other.frameLookupCache), frameLookupCache);
}

template <typename Node, unsigned PageBits>
const char* GenericMetricForest<Node, PageBits>::getString(uint32_t id) const
{
    return database->strings.getString(id);
}

template <typename Node, unsigned PageBits>
const char* GenericMetricForest<Node, PageBits>::nameText(uint32_t id) const
{
    return database->strings.getStringOrEmpty(id);
}

// Adds one entry to each segment list, so equal positions in the two describe one segment. The
// target node is the base itself, hence its offset of 0.
template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::startSegment(uint32_t index, Node& target, uint64_t time)
{
    segmentBaseTimes.push_back(time);
    segmentFirstNodes.push_back(index);
    newestSegmentBase = time;
    target.startOffset = 0;
    singleSegment = false;
}

// Stores the signed distance when it fits, otherwise the overflowLink marker with the full target
// in the map. From index 10, target 300 is stored as 290, while target 40010 is 40000 away and
// becomes map[10] = 40010.
template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::storeLink(int16_t& field, std::unordered_map<uint32_t, uint32_t>& map,
                                                    uint32_t index, uint32_t target)
{
    const int64_t delta = int64_t(target) - int64_t(index);
    if (delta > overflowLink && delta <= 32767) {
        field = int16_t(delta);
        return;
    }
    field = overflowLink;
    map[index] = target;
}

template <typename Node, unsigned PageBits>
const RectangleRecord& GenericMetricForest<Node, PageBits>::getRectangle(uint32_t i) const
{
    return database->rectangles.at(i);
}

template <typename Node, unsigned PageBits>
template <typename Test>
bool GenericMetricForest<Node, PageBits>::cachedNameTest(std::unordered_map<uint32_t, bool>& cache, uint32_t id,
                                                         Test test)
{
    // Held while the test runs, and the mutex is not recursive, so a test must not call back into
    // a cached name test.
    std::lock_guard<std::mutex> lock(cacheLock);
    const auto [entry, added] = cache.try_emplace(id, false);
    if (added)
        entry->second = test(getString(id));
    return entry->second;
}

template <typename Node, unsigned PageBits>
bool GenericMetricForest<Node, PageBits>::isFunctionName(uint32_t id)
{
    return cachedNameTest(functionNameCache, id, [](const char* text) { return text && text[0] != '.'; });
}

template <typename Node, unsigned PageBits>
bool GenericMetricForest<Node, PageBits>::isScriptActivityName(uint32_t id)
{
    return cachedNameTest(scriptActivityCache, id, [](const char* text) {
        return text
               && (text[0] != '.' || (std::strncmp(text, ".zq.", 4) == 0 && std::strcmp(text, ".zq.doactions") != 0));
    });
}

template <typename Node, unsigned PageBits>
uint32_t GenericMetricForest<Node, PageBits>::findTopLevelAfterLastScript()
{
    for (size_t position = topLevel.size(); position-- > 0;)
        if (isScriptActivityName(nameIdOf(node(topLevel[position]))))
            return topLevelAfterScriptAt(uint32_t(position));
    return none;
}

// Returns a node index, not a position. When the script is the last top-level node, a function
// name yields the script itself and an accepted name with a leading dot yields 0.
template <typename Node, unsigned PageBits>
uint32_t GenericMetricForest<Node, PageBits>::topLevelAfterScriptAt(uint32_t position)
{
    if (position + 1 < topLevel.size())
        return topLevel[position + 1];
    const uint32_t script = topLevel[position];
    return isFunctionName(nameIdOf(node(script))) ? script : 0;
}

// Bisection over the top-level start times; a time equal to the last start yields the last position.
template <typename Node, unsigned PageBits>
uint32_t GenericMetricForest<Node, PageBits>::findTopLevelPositionAtTime(uint64_t time, int64_t low,
                                                                          int64_t high) const
{
    if (topLevel.empty())
        return 0;
    const auto start = [this](int64_t position) {
        const uint32_t index = topLevel[size_t(position)];
        return getNodeStartTime(index, node(index));
    };
    // A high of 0 or less means no window was given, so the search runs to the last position.
    if (high <= 0)
        high = int64_t(topLevel.size()) - 1;
    int64_t probe = (high - low) / 2;
    if (probe >= high)
        probe = high - 1;
    if (probe <= low)
        probe = low + 1;
    // Narrows to the first position that starts after time. With starts 0, 10, 20, 30 and time 15,
    // probe 1 moves low to 2, probe 2 moves first to 2, and the answer is 1. The first probe can
    // equal first when only two positions remain; low then stops at first, since going past it
    // would keep the loop from ending.
    int64_t first = high;
    while (low != first) {
        if (start(probe) > time)
            first = probe;
        else
            low = probe == first ? first : probe + 1;
        probe = (low + first) / 2;
    }
    if (low == high && start(high) <= time)
        return uint32_t(high);
    if (low == 0)
        return 0;
    // Steps back over equal starts to the earliest one: with starts 0, 10, 20, 20, 30 and time 20,
    // low ends at 4 and the result goes from 3 to 2.
    int64_t result = low - 1;
    while (result > 0 && start(result - 1) >= time)
        --result;
    return uint32_t(result);
}

// Returns a position in topLevel, not a node index, or none without frame times, for a frame out
// of range or for an empty forest.
template <typename Node, unsigned PageBits>
uint32_t GenericMetricForest<Node, PageBits>::findTopLevelIndexForFrame(int32_t frame)
{
    const std::vector<uint64_t>* frames = database->getFrameStartTimes();
    if (!frames || frame < 0 || uint64_t(frame) >= frames->size() || topLevel.empty())
        return none;
    if (frame == 0)
        return 0;
    std::lock_guard<std::mutex> lock(cacheLock);
    for (const FrameLookup& cached : frameLookupCache)
        if (cached.frame == frame)
            return cached.position;
    const uint64_t time = (*frames)[size_t(frame)];
    const FrameLookup* hint = nullptr;
    if (frameLookupCache[0].frame >= 0 && frame == frameLookupCache[0].frame + 1)
        hint = &frameLookupCache[0];
    else if (frame == frameLookupCache[1].frame + 1)
        hint = &frameLookupCache[1];
    int64_t low = 0;
    int64_t high = 0;
    const int64_t count = int64_t(topLevel.size());
    if (hint) {
        // The previous frame's position bounds the search: position 100 gives the window 100 to
        // 132, used only if the node at 132 starts after this frame, so the answer cannot lie
        // beyond it.
        const int64_t windowEnd = int64_t(hint->position) + 32;
        if (windowEnd < count - 1) {
            const uint32_t probe = topLevel[size_t(windowEnd)];
            if (getNodeStartTime(probe, node(probe)) > time) {
                low = hint->position;
                high = windowEnd;
            }
        }
    }
    const uint32_t result = findTopLevelPositionAtTime(time, low, high);
    // The last position may still give way to a node that arrives later at the frame's start.
    if (result + 1 < count) {
        frameLookupCache[1] = frameLookupCache[0];
        frameLookupCache[0] = {frame, result};
    }
    return result;
}

// Counted as 16 bytes a node, a value cell for each value node and 4 bytes a top-level entry, whatever the
// layout keeps, so that the memory report's figures do not depend on it.
template <typename Node, unsigned PageBits>
uint64_t GenericMetricForest<Node, PageBits>::memoryEstimate() const
{
    // For 1000 nodes, 200 of them value nodes, and 10 top-level entries, the in-node layout gives
    // 16000 + 8 * 201 + 40 = 17648 bytes.
    const uint64_t cells = inNodeOrder ? uint64_t(valueNodeCount) + 1 : valueCells.size();
    return 16 * uint64_t(nodes.size()) + 8 * cells + 4 * uint64_t(topLevel.size());
}

}
