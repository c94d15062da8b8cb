// The paged, time-ordered tree store shared by the run forest and the aggregated call trees.
#pragma once

#include "telemetry/database/AppendOnlyList.h"
#include "telemetry/database/MetricNode.h"
#include "telemetry/database/MetricTime.h"
#include "telemetry/database/RectangleRecord.h"
#include "telemetry/database/SegmentedArray.h"
#include "telemetry/database/ValueCell.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace telemetry {

class TelemetryDataBase;

// Node must begin with nameAndKind, startOffset, nextSibling and lastChild, and provide valueWord().
template <typename Node, unsigned PageBits>
class GenericMetricForest {
public:
    using NodeStore = SegmentedArray<Node, PageBits>;
    using ValueStore = SegmentedArray<ValueCell, PageBits>;

    static constexpr uint32_t none = 0xFFFFFFFF;
    // Deeper nesting is refused so that recursive walks of the forest stay within the stack.
    static constexpr uint32_t maxSpanDepth = 8192;

    struct FrameLookup {
        int32_t frame;
        uint32_t position;
    };

    // `enterName` is the id of ".enter" in the owner's pool.
    GenericMetricForest(TelemetryDataBase& owner, uint32_t enterName);
    GenericMetricForest(const GenericMetricForest& other);
    GenericMetricForest& operator=(const GenericMetricForest&) = delete;
    virtual ~GenericMetricForest() = default;

    // Insertion.
    virtual inline uint32_t openSpan(uint64_t time, uint32_t name, bool hasValue);
    virtual inline void closeSpan(uint64_t time);
    virtual uint32_t addChild(uint32_t parentIndex, Node& parent, uint32_t name, uint64_t time, bool hasValue);
    inline void addMarker(uint32_t name, uint64_t time);
    inline void addIntValue(uint32_t name, int32_t value, uint64_t time);
    inline void addBoolValue(uint32_t name, bool value, uint64_t time);
    inline void addDoubleValue(uint32_t name, double value, uint64_t time);
    inline void addStringValue(uint32_t name, uint32_t stringId, uint64_t time);
    inline void addRectangleValue(uint32_t name, uint32_t rectangleIndex, uint64_t time);
    inline void addUintArrayValue(uint32_t name, uint32_t arrayIndex, uint64_t time);
    // A value node of kind whose cell holds bits: the typed add's node when bits are an integer's or an
    // index's 32 bits, a boolean's 0 or 1, or a double's bits.
    inline void addValueCell(uint32_t name, MetricKind kind, uint64_t bits, uint64_t time);
    void abandonOpenSpans();

    // Dumps.
    void dumpMetricTree(std::ostream& out, const std::string& lineEnd, bool showCounts, bool sorted);
    // The entry of one node and its subtree, each line after `indent`; adds the entries written to `counter`.
    void dumpNode(std::ostream& out, const std::string& indent, uint32_t index, uint32_t& counter,
                  const std::string& lineEnd, bool showCounts, bool sorted);
    // What the dump writes of one node before its children: "{n=...", its fields, and a value
    // node's value.
    virtual void dumpFields(std::ostream& out, uint32_t index, bool showCounts, bool sorted);

    // Reading.
    Node& node(uint32_t index) { return nodes.at(index); }
    const Node& node(uint32_t index) const { return nodes.at(index); }
    uint32_t getTopLevelCount() const { return uint32_t(topLevel.size()); }
    uint32_t getTopLevelNode(uint32_t i) const { return i < topLevel.size() ? topLevel[i] : 0; }
    uint32_t getOpenSpan() const { return openSpans.empty() ? none : openSpans.back(); }
    const char* getString(uint32_t id) const;
    uint64_t getNodeStartTime(uint32_t index, const Node& node) const;
    uint32_t getNextSibling(uint32_t index, const Node& node) const;
    uint32_t getLastChild(uint32_t index, const Node& node) const;
    void setNextSibling(uint32_t index, Node& node, uint32_t target);
    void setLastChild(uint32_t index, Node& node, uint32_t target);
    void appendChild(uint32_t parentIndex, Node& parent, uint32_t childIndex, Node& child);
    void removeChild(uint32_t parentIndex, Node& parent, uint32_t childIndex);
    inline ValueCell* getValueSlot(uint32_t index, Node& node);
    ValueCell* getFirstChildValueSlot(uint32_t index, Node& node);
    const RectangleRecord& getRectangle(uint32_t i) const;
    bool isFunctionName(uint32_t id);
    bool isScriptActivityName(uint32_t id);
    uint32_t findTopLevelAfterLastScript();
    // What follows the script activity at a top-level position: the next top-level node; for the last
    // one, the node itself when it names a function, else 0.
    uint32_t topLevelAfterScriptAt(uint32_t position);
    uint32_t findTopLevelPositionAtTime(uint64_t time, int64_t low, int64_t high) const;
    uint32_t findTopLevelIndexForFrame(int32_t frame);
    bool isIncompleteFrame(int32_t frame) const { return incompleteFrames.count(frame) != 0; }
    uint64_t memoryEstimate() const;

    TelemetryDataBase* database;
    uint64_t lastTime = 0;
    bool outOfOrderTimesOK = false;
    NodeStore nodes;
    uint32_t enterNameId = 0;
    std::set<int32_t> incompleteFrames;
    std::vector<uint64_t> segmentBaseTimes;
    std::vector<uint32_t> segmentFirstNodes;
    uint64_t newestSegmentBase = 0;  // segmentBaseTimes.back(), where new nodes lie
    bool singleSegment = true;
    std::unordered_map<uint32_t, uint32_t> siblingOverflow;
    std::unordered_map<uint32_t, uint32_t> childOverflow;
    ValueStore valueCells;
    std::unordered_map<uint32_t, bool> scriptActivityCache;
    std::unordered_map<uint32_t, bool> functionNameCache;
    FrameLookup frameLookupCache[2] = {{-1, none}, {-1, none}};
    // Queries fill the three caches above under the shared run lock.
    std::mutex cacheLock;
    bool dataValid = true;
    std::vector<uint32_t> openSpans;
    AppendOnlyList<uint32_t, 12> topLevel;

protected:
    inline uint32_t allocateNode(uint32_t name, MetricKind kind, uint64_t time);
    inline Node& appendNode(uint32_t name, MetricKind kind, uint64_t time, uint32_t& index);
    void startSegment(uint32_t index, Node& node, uint64_t time);
    inline void placeUnderOpenSpan(uint32_t index, Node& node);
    inline void advanceTime(uint64_t& time, uint32_t name);
    void reportOverlap(uint64_t time, uint32_t name) const;
    // The text of a name id, empty for an id the pool does not hold.
    const char* nameText(uint32_t id) const;
    inline Node& beginPoint(uint32_t name, MetricKind kind, uint64_t time, uint32_t& index);
    template <typename Value>
    inline void addValue(uint32_t name, MetricKind kind, Value value, uint64_t time);

    // The part of dumpFields that every node type shares.
    void dumpValue(std::ostream& out, uint32_t index, Node& node);

private:
    // The children of a node in the dump's order: by name id when sorted, else as linked.
    std::vector<uint32_t> dumpOrder(uint32_t index, bool sorted);
    uint32_t segmentOf(uint32_t index) const;
    // The cached answer of test(text of id), computed under cacheLock on the first question.
    template <typename Test>
    bool cachedNameTest(std::unordered_map<uint32_t, bool>& cache, uint32_t id, Test test);
    uint32_t overflowTarget(const std::unordered_map<uint32_t, uint32_t>& map, uint32_t index) const;
    void storeLink(int16_t& field, std::unordered_map<uint32_t, uint32_t>& map, uint32_t index,
                   uint32_t target);
};

// Link and time reads, inline because every walk of a forest runs through them.

// Segments are appended in node order, so the last one starting at or before index is found by bisection;
// the newest nodes lie in the last one.
template <typename Node, unsigned PageBits>
inline uint32_t GenericMetricForest<Node, PageBits>::segmentOf(uint32_t index) const
{
    if (index >= segmentFirstNodes.back())
        return uint32_t(segmentFirstNodes.size() - 1);
    const auto after = std::upper_bound(segmentFirstNodes.begin(), segmentFirstNodes.end(), index);
    return uint32_t(after - segmentFirstNodes.begin()) - 1;
}

template <typename Node, unsigned PageBits>
inline uint64_t GenericMetricForest<Node, PageBits>::getNodeStartTime(uint32_t index, const Node& target) const
{
    if (singleSegment)
        return target.startOffset;
    return segmentBaseTimes[segmentOf(index)] + target.startOffset;
}

template <typename Node, unsigned PageBits>
inline uint32_t GenericMetricForest<Node, PageBits>::overflowTarget(
    const std::unordered_map<uint32_t, uint32_t>& map, uint32_t index) const
{
    const auto found = map.find(index);
    return found == map.end() ? 0 : found->second;
}

template <typename Node, unsigned PageBits>
inline uint32_t GenericMetricForest<Node, PageBits>::getNextSibling(uint32_t index, const Node& target) const
{
    if (target.nextSibling == overflowLink)
        return overflowTarget(siblingOverflow, index);
    return uint32_t(int64_t(index) + target.nextSibling);
}

template <typename Node, unsigned PageBits>
inline uint32_t GenericMetricForest<Node, PageBits>::getLastChild(uint32_t index, const Node& target) const
{
    if (target.lastChild == 0)
        return 0;
    if (target.lastChild == overflowLink)
        return overflowTarget(childOverflow, index);
    return uint32_t(int64_t(index) + target.lastChild);
}

// Insertion, inline because the builder's flush makes one for every record; its errors are kept out of line.
[[noreturn]] void rejectSpanDepth(uint32_t maxDepth);
[[noreturn]] void rejectEarlierSpanEnd(uint64_t time, uint64_t latest);
[[noreturn]] void rejectSpanEndWithoutSpan(uint64_t time);
[[noreturn]] void rejectEarlierMetric(const char* name, uint64_t time, uint64_t latest);

// A new node lies in the last time segment; a time that does not fit its 32-bit offset starts a new one.
template <typename Node, unsigned PageBits>
inline Node& GenericMetricForest<Node, PageBits>::appendNode(uint32_t name, MetricKind kind, uint64_t time,
                                                            uint32_t& index)
{
    const uint32_t nameAndKind = packNameAndKind(name, kind);
    index = nodes.size();
    Node& created = nodes.append();
    created.nameAndKind = nameAndKind;
    const uint64_t relative = time - newestSegmentBase;
    if (relative <= 0xFFFFFFFFu)
        created.startOffset = uint32_t(relative);
    else
        startSegment(index, created, time);
    return created;
}

template <typename Node, unsigned PageBits>
inline uint32_t GenericMetricForest<Node, PageBits>::allocateNode(uint32_t name, MetricKind kind, uint64_t time)
{
    uint32_t index;
    appendNode(name, kind, time, index);
    return index;
}

template <typename Node, unsigned PageBits>
inline uint32_t GenericMetricForest<Node, PageBits>::openSpan(uint64_t time, uint32_t name, bool hasValue)
{
    if (openSpans.size() >= maxSpanDepth)
        rejectSpanDepth(maxSpanDepth);
    checkNameId(name);
    lastTime = time;
    uint32_t index;
    if (openSpans.empty()) {
        index = allocateNode(name, hasValue ? MetricKind::SpanWithValue : MetricKind::Span, time);
        topLevel.push_back(index);
    } else {
        const uint32_t parent = openSpans.back();
        index = addChild(parent, node(parent), name, time, hasValue);
    }
    openSpans.push_back(index);
    return index;
}

template <typename Node, unsigned PageBits>
inline void GenericMetricForest<Node, PageBits>::closeSpan(uint64_t time)
{
    if (time < lastTime) {
        if (!outOfOrderTimesOK)
            rejectEarlierSpanEnd(time, lastTime);
        reportOverlap(lastTime, 1);
        time = lastTime;
    }
    lastTime = time;
    if (openSpans.empty())
        rejectSpanEndWithoutSpan(time);
    const uint32_t index = openSpans.back();
    Node& span = node(index);
    valueWord(span) = encodeDuration(time - getNodeStartTime(index, span));
    openSpans.pop_back();
}

template <typename Node, unsigned PageBits>
inline void GenericMetricForest<Node, PageBits>::advanceTime(uint64_t& time, uint32_t name)
{
    if (time < lastTime) {
        if (!outOfOrderTimesOK)
            rejectEarlierMetric(nameText(name), time, lastTime);
        reportOverlap(lastTime, name);
        time = lastTime;
    }
    lastTime = time;
}

template <typename Node, unsigned PageBits>
inline void GenericMetricForest<Node, PageBits>::placeUnderOpenSpan(uint32_t index, Node& placed)
{
    if (openSpans.empty()) {
        topLevel.push_back(index);
        return;
    }
    const uint32_t parent = openSpans.back();
    appendChild(parent, node(parent), index, placed);
}

// Every check runs before anything is allocated, so a refused point leaves the forest unchanged.
template <typename Node, unsigned PageBits>
inline Node& GenericMetricForest<Node, PageBits>::beginPoint(uint32_t name, MetricKind kind, uint64_t time,
                                                            uint32_t& index)
{
    checkNameId(name);
    advanceTime(time, name);
    return appendNode(name, kind, time, index);
}

// A new node's value word is 0, so its cell is appended with it.
template <typename Node, unsigned PageBits>
template <typename Value>
inline void GenericMetricForest<Node, PageBits>::addValue(uint32_t name, MetricKind kind, Value value, uint64_t time)
{
    uint32_t index;
    Node& added = beginPoint(name, kind, time, index);
    valueWord(added) = valueCells.size();
    valueCells.append().write(value);
    placeUnderOpenSpan(index, added);
}

template <typename Node, unsigned PageBits>
inline void GenericMetricForest<Node, PageBits>::addMarker(uint32_t name, uint64_t time)
{
    uint32_t index;
    Node& added = beginPoint(name, MetricKind::Marker, time, index);
    placeUnderOpenSpan(index, added);
}

template <typename Node, unsigned PageBits>
inline void GenericMetricForest<Node, PageBits>::addIntValue(uint32_t name, int32_t value, uint64_t time)
{
    addValue(name, MetricKind::Integer, value, time);
}

template <typename Node, unsigned PageBits>
inline void GenericMetricForest<Node, PageBits>::addBoolValue(uint32_t name, bool value, uint64_t time)
{
    addValue(name, MetricKind::Boolean, uint8_t(value ? 1 : 0), time);
}

template <typename Node, unsigned PageBits>
inline void GenericMetricForest<Node, PageBits>::addDoubleValue(uint32_t name, double value, uint64_t time)
{
    addValue(name, MetricKind::Double, value, time);
}

template <typename Node, unsigned PageBits>
inline void GenericMetricForest<Node, PageBits>::addStringValue(uint32_t name, uint32_t stringId, uint64_t time)
{
    addValue(name, MetricKind::String, stringId, time);
}

template <typename Node, unsigned PageBits>
inline void GenericMetricForest<Node, PageBits>::addRectangleValue(uint32_t name, uint32_t rectangleIndex,
                                                                   uint64_t time)
{
    addValue(name, MetricKind::Rectangle, rectangleIndex, time);
}

template <typename Node, unsigned PageBits>
inline void GenericMetricForest<Node, PageBits>::addUintArrayValue(uint32_t name, uint32_t arrayIndex, uint64_t time)
{
    addValue(name, MetricKind::UintArray, arrayIndex, time);
}

template <typename Node, unsigned PageBits>
inline void GenericMetricForest<Node, PageBits>::addValueCell(uint32_t name, MetricKind kind, uint64_t bits,
                                                              uint64_t time)
{
    addValue(name, kind, bits, time);
}

template <typename Node, unsigned PageBits>
inline ValueCell* GenericMetricForest<Node, PageBits>::getValueSlot(uint32_t index, Node& target)
{
    uint32_t& cell = valueWord(target);
    if (cell == 0) {
        valueCells.append();
        cell = valueCells.size() - 1;
    }
    return &valueCells.at(cell);
}

}
