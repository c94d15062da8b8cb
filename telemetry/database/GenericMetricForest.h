// The paged, time-ordered tree store shared by the run forest and the aggregated call trees.
#pragma once

#include "telemetry/database/ForestChildren.h"
#include "telemetry/database/MetricNode.h"
#include "telemetry/database/MetricTime.h"
#include "telemetry/database/PreorderLinks.h"
#include "telemetry/database/RectangleRecord.h"
#include "telemetry/database/SegmentedArray.h"
#include "telemetry/database/TopLevelList.h"
#include "telemetry/database/ValueCell.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace telemetry {

class TelemetryDataBase;

// Node begins with nameAndKind and startOffset and provides valueWord(). Its children either lie in node order
// (Node::childrenInNodeOrder: the forest is only ever appended to, under its innermost open span), or form a ring
// through the node's nextSibling and lastChild deltas.
template <typename Node, unsigned PageBits>
class GenericMetricForest {
    // The operations on explicit sibling links, which only ring-linked forests have.
    template <typename N>
    using RingLinked = std::enable_if_t<!N::childrenInNodeOrder>;

public:
    using NodeStore = SegmentedArray<Node, PageBits>;
    using ValueStore = SegmentedArray<ValueCell, PageBits>;
    static constexpr bool inNodeOrder = Node::childrenInNodeOrder;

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
    uint32_t getLastChild(uint32_t index, const Node& node) const;
    bool hasChildren(uint32_t index, const Node& node) const;
    // Where a ChildCursor over the children of parent starts, and the child it takes after child.
    ChildCursor childCursor(uint32_t parent) const;
    uint32_t childAfter(uint32_t child, uint32_t bound) const;
    // The bytes of a value node's value as its cell holds them; zeros for a node without a value.
    ValueCell valueOf(const Node& node) const;

    template <typename N = Node, typename = RingLinked<N>>
    uint32_t getNextSibling(uint32_t index, const N& node) const;
    template <typename N = Node, typename = RingLinked<N>>
    void setNextSibling(uint32_t index, N& node, uint32_t target);
    template <typename N = Node, typename = RingLinked<N>>
    void setLastChild(uint32_t index, N& node, uint32_t target);
    template <typename N = Node, typename = RingLinked<N>>
    void appendChild(uint32_t parentIndex, N& parent, uint32_t childIndex, N& child);
    template <typename N = Node, typename = RingLinked<N>>
    void removeChild(uint32_t parentIndex, N& parent, uint32_t childIndex);
    template <typename N = Node, typename = RingLinked<N>>
    ValueCell* getValueSlot(uint32_t index, N& node);
    template <typename N = Node, typename = RingLinked<N>>
    ValueCell* getFirstChildValueSlot(uint32_t index, N& node);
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
    // Ring-linked forests: the links too far for a node's deltas.
    std::unordered_map<uint32_t, uint32_t> siblingOverflow;
    std::unordered_map<uint32_t, uint32_t> childOverflow;
    // Forests in node order: the links of the nodes that have children.
    PreorderLinks preorderLinks;
    // Ring-linked forests: a cell per value node. Forests in node order keep the 32 bits of a value in its node,
    // and only doubles in cells.
    ValueStore valueCells;
    // Value nodes made so far, each of which a ring-linked forest gives a cell.
    uint32_t valueNodeCount = 0;
    std::unordered_map<uint32_t, bool> scriptActivityCache;
    std::unordered_map<uint32_t, bool> functionNameCache;
    FrameLookup frameLookupCache[2] = {{-1, none}, {-1, none}};
    // Queries fill the three caches above under the shared run lock.
    std::mutex cacheLock;
    bool dataValid = true;
    std::vector<uint32_t> openSpans;
    TopLevelList topLevel;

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
    // Links child, the newest node, under parent; in node order parent is the innermost open span.
    inline void linkChild(uint32_t parentIndex, Node& parent, uint32_t childIndex, Node& child);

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
    // The innermost open span's subtree has grown to every node: it ends at the forest's end.
    void endInnermostSpan(uint32_t index);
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
template <typename N, typename>
inline uint32_t GenericMetricForest<Node, PageBits>::getNextSibling(uint32_t index, const N& target) const
{
    if (target.nextSibling == overflowLink)
        return overflowTarget(siblingOverflow, index);
    return uint32_t(int64_t(index) + target.nextSibling);
}

template <typename Node, unsigned PageBits>
inline uint32_t GenericMetricForest<Node, PageBits>::getLastChild(uint32_t index, const Node& target) const
{
    if constexpr (inNodeOrder) {
        return preorderLinks.lastChild(index);
    } else {
        if (target.lastChild == 0)
            return 0;
        if (target.lastChild == overflowLink)
            return overflowTarget(childOverflow, index);
        return uint32_t(int64_t(index) + target.lastChild);
    }
}

template <typename Node, unsigned PageBits>
inline bool GenericMetricForest<Node, PageBits>::hasChildren(uint32_t index, const Node& target) const
{
    if constexpr (inNodeOrder)
        return preorderLinks.hasChildren(index);
    else
        return target.lastChild != 0;
}

// In node order a parent's children run from the node after it to the end of its subtree, each child's
// subtree ending where the next child begins.
template <typename Node, unsigned PageBits>
inline ChildCursor GenericMetricForest<Node, PageBits>::childCursor(uint32_t parent) const
{
    if constexpr (inNodeOrder) {
        if (!preorderLinks.hasChildren(parent))
            return {};
        return {preorderLinks.subtreeEnd(parent, nodes.size()), parent + 1};
    } else {
        const uint32_t last = getLastChild(parent, node(parent));
        return {last, last == 0 ? 0 : getNextSibling(last, node(last))};
    }
}

template <typename Node, unsigned PageBits>
inline uint32_t GenericMetricForest<Node, PageBits>::childAfter(uint32_t child, uint32_t bound) const
{
    if constexpr (inNodeOrder) {
        const uint32_t after = preorderLinks.subtreeEnd(child, nodes.size());
        return after == bound ? 0 : after;
    } else {
        return child == bound ? 0 : getNextSibling(child, node(child));
    }
}

template <typename Node, unsigned PageBits>
inline ValueCell GenericMetricForest<Node, PageBits>::valueOf(const Node& target) const
{
    const uint32_t word = valueWord(target);
    if constexpr (inNodeOrder) {
        const MetricKind kind = kindOf(target);
        if (kind == MetricKind::Double)
            return valueCells.at(word);
        ValueCell inNode{};
        if (isValueKind(kind))
            inNode.write(word);
        return inNode;
    } else {
        return word != 0 && word < valueCells.size() ? valueCells.at(word) : ValueCell{};
    }
}

// The links of ring-linked forests, defined here so that the callers of these member templates instantiate them.

template <typename Node, unsigned PageBits>
template <typename N, typename>
void GenericMetricForest<Node, PageBits>::setNextSibling(uint32_t index, N& target, uint32_t sibling)
{
    storeLink(target.nextSibling, siblingOverflow, index, sibling);
}

template <typename Node, unsigned PageBits>
template <typename N, typename>
void GenericMetricForest<Node, PageBits>::setLastChild(uint32_t index, N& target, uint32_t child)
{
    if (child == 0 || child == index) {
        target.lastChild = 0;
        return;
    }
    storeLink(target.lastChild, childOverflow, index, child);
}

template <typename Node, unsigned PageBits>
template <typename N, typename>
void GenericMetricForest<Node, PageBits>::appendChild(uint32_t parentIndex, N& parent, uint32_t childIndex, N& child)
{
    const uint32_t last = getLastChild(parentIndex, parent);
    if (last != 0) {
        Node& lastNode = node(last);
        setNextSibling(childIndex, child, getNextSibling(last, lastNode));
        setNextSibling(last, lastNode, childIndex);
    } else {
        setNextSibling(childIndex, child, childIndex);
    }
    setLastChild(parentIndex, parent, childIndex);
}

template <typename Node, unsigned PageBits>
template <typename N, typename>
void GenericMetricForest<Node, PageBits>::removeChild(uint32_t parentIndex, N& parent, uint32_t childIndex)
{
    const uint32_t last = getLastChild(parentIndex, parent);
    if (last == 0)
        return;
    uint32_t previous = last;
    do {
        const uint32_t next = getNextSibling(previous, node(previous));
        if (next == childIndex)
            break;
        previous = next;
    } while (previous != last);
    Node& previousNode = node(previous);
    if (getNextSibling(previous, previousNode) != childIndex)
        return;
    if (previous == childIndex) {
        setLastChild(parentIndex, parent, 0);
        return;
    }
    setNextSibling(previous, previousNode, getNextSibling(childIndex, node(childIndex)));
    if (childIndex == last)
        setLastChild(parentIndex, parent, previous);
}

// Null unless the first child is a value node: a span's fifth word is its duration, not a cell.
template <typename Node, unsigned PageBits>
template <typename N, typename>
ValueCell* GenericMetricForest<Node, PageBits>::getFirstChildValueSlot(uint32_t index, N&)
{
    const uint32_t first = firstChild(*this, index);
    if (first == 0)
        return nullptr;
    Node& child = node(first);
    return isValueKind(kindOf(child)) ? getValueSlot(first, child) : nullptr;
}

// Insertion, inline because the builder's flush makes one for every record; its errors are kept out of line.
[[noreturn]] void rejectSpanDepth(uint32_t maxDepth);
[[noreturn]] void rejectEarlierSpanEnd(uint64_t time, uint64_t latest);
[[noreturn]] void rejectSpanEndWithoutSpan(uint64_t time);
[[noreturn]] void rejectEarlierMetric(const char* name, uint64_t time, uint64_t latest);
[[noreturn]] void rejectChildOutOfOrder(uint32_t parentIndex);

// A new node lies in the last time segment; a time that does not fit its 32-bit offset starts a new one.
template <typename Node, unsigned PageBits>
inline Node& GenericMetricForest<Node, PageBits>::appendNode(uint32_t name, MetricKind kind, uint64_t time,
                                                            uint32_t& index)
{
    const uint32_t nameAndKind = packNameAndKind(name, kind);
    Node& created = nodes.append(index);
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
    endInnermostSpan(index);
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
    linkChild(parent, node(parent), index, placed);
}

template <typename Node, unsigned PageBits>
inline void GenericMetricForest<Node, PageBits>::linkChild(uint32_t parentIndex, Node& parent, uint32_t childIndex,
                                                            Node& child)
{
    if constexpr (inNodeOrder)
        preorderLinks.childAppended(parentIndex, childIndex);
    else
        appendChild(parentIndex, parent, childIndex, child);
}

template <typename Node, unsigned PageBits>
inline void GenericMetricForest<Node, PageBits>::endInnermostSpan(uint32_t index)
{
    if constexpr (inNodeOrder)
        preorderLinks.spanEnded(index, nodes.size());
    openSpans.pop_back();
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

// A ring-linked forest appends a cell with every value node. In node order a value other than a double is
// kept in the node: its cell's first 4 bytes, the rest of which are zero.
template <typename Node, unsigned PageBits>
template <typename Value>
inline void GenericMetricForest<Node, PageBits>::addValue(uint32_t name, MetricKind kind, Value value, uint64_t time)
{
    uint32_t index;
    Node& added = beginPoint(name, kind, time, index);
    ++valueNodeCount;
    if (!inNodeOrder || kind == MetricKind::Double) {
        valueWord(added) = valueCells.size();
        valueCells.append().write(value);
    } else {
        ValueCell bytes{};
        bytes.write(value);
        valueWord(added) = bytes.read<uint32_t>();
    }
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
template <typename N, typename>
inline ValueCell* GenericMetricForest<Node, PageBits>::getValueSlot(uint32_t, N& target)
{
    uint32_t& cell = valueWord(target);
    if (cell == 0) {
        valueCells.append();
        cell = valueCells.size() - 1;
    }
    return &valueCells.at(cell);
}

}
