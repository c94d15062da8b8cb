// The aggregated forest's insertion by call path, its node dump and its header dump.
#include "telemetry/database/AggregateMetricForest.h"

#include "telemetry/database/GenericMetricForestImpl.h"
#include "telemetry/database/MetricForestDump.h"
#include "telemetry/database/SpanInsertion.h"

#include <algorithm>

namespace telemetry {

// Builds a call tree in which repeated entries of one path below a top-level node share a node,
// and dumps it as text. Entering a span ends in addChild, which asks findSpanChild for an existing
// child before making one; closeSpan then adds the elapsed time. A lookup tries a hashed slot
// first, then either the map kept for parents with many children or a walk along the siblings.
// These tables mirror the links between nodes, so code that relinks children must call
// childrenRelinked before the next entry.
template class GenericMetricForest<AggregateMetric, 10>;

AggregateMetricForest::AggregateMetricForest(TelemetryDataBase& owner) : GenericMetricForest(owner, owner.enterNameId)
{
}

// The lookup tables start empty in the copy and fill again as it is used. A new data member has to
// be added to this list, or copies silently get its default.
AggregateMetricForest::AggregateMetricForest(const AggregateMetricForest& other)
    : GenericMetricForest(other), incompleteData(other.incompleteData), invertedObjects(other.invertedObjects),
      totalSamples(other.totalSamples), totalOmbrelTime(other.totalOmbrelTime)
{
}

// Top-level nodes are never merged: each entry at top level makes a node of its own.
uint32_t AggregateMetricForest::openSpan(uint64_t time, uint32_t name, bool hasValue)
{
    const uint32_t index = GenericMetricForest::openSpan(0, name, hasValue);
    AggregateMetric& entered = node(index);
    entered.timeStamp = time;
    // The count is 0 for a new top-level node, or for a child whose count wrapped when addChild
    // raised it from 4294967295. Both go on from 1, as in raisedCount.
    if (entered.count == 0)
        entered.count = 1;
    return index;
}

void AggregateMetricForest::closeSpan(uint64_t time)
{
    if (openSpans.empty())
        return;
    AggregateMetric& left = node(openSpans.back());
    // timeStamp holds the latest entry only, so each visit adds its own length: 100 to 150 and
    // then 200 to 230 gives 80. A time before the entry would wrap the unsigned difference.
    left.cumulativeTime += time - left.timeStamp;
    openSpans.pop_back();
}

namespace {

// Children a parent can have before they are looked up through the index.
constexpr uint32_t wideParentChildren = 16;

// The found-children slots: from 1024, four times as many at a time, up to 2^18 (3 MB).
constexpr unsigned minFoundChildBits = 10;
constexpr unsigned maxFoundChildBits = 18;

}

// Markers and values are never matched, so they are never merged.
uint32_t AggregateMetricForest::addChild(uint32_t parentIndex, AggregateMetric& parent, uint32_t name, uint64_t time,
                                         bool hasValue)
{
    const uint32_t found = findSpanChild(parentIndex, name);
    if (found != 0) {
        ++node(found).count;
        return found;
    }
    const uint32_t index = GenericMetricForest::addChild(parentIndex, parent, name, 0, hasValue);
    AggregateMetric& created = node(index);
    created.timeStamp = time;
    created.parentId = parentIndex;
    created.count = 1;
    noteChild(parentIndex, index, created);
    // The slot is looked up afresh, since the added node can make the table grow.
    foundChildSlot(parentIndex, name) = {parentIndex, name, index};
    return index;
}

AggregateMetricForest::FoundChild& AggregateMetricForest::foundChildSlot(uint32_t parentIndex, uint32_t name)
{
    // The empty table passes this test too (0 >= 0), so the first call makes 1024 slots and the
    // shift below stays under 64. At 512 nodes it grows to 4096 slots, at 2048 nodes to 16384.
    // Growing invalidates slot references taken earlier.
    if (nodes.size() >= foundChildren_.size() / 2 && foundChildBits_ < maxFoundChildBits) {
        foundChildBits_ = std::max(foundChildBits_ + 2, minFoundChildBits);
        foundChildren_.assign(size_t(1) << foundChildBits_, FoundChild{});
    }
    // The product's top bits pick the slot: with 10 bits the shift is 54, giving 0 to 1023.
    // Colliding pairs overwrite each other, so findSpanChild compares parent and name.
    const uint64_t hash = spanChildKey(parentIndex, name) * 0x9E3779B97F4A7C15ull;
    return foundChildren_[hash >> (64 - foundChildBits_)];
}

// A child found once stays the first span child of its name: children are only ever appended
// until they are relinked, which forgets what was found.
uint32_t AggregateMetricForest::findSpanChild(uint32_t parentIndex, uint32_t name)
{
    FoundChild& slot = foundChildSlot(parentIndex, name);
    if (slot.child != 0 && slot.parent == parentIndex && slot.name == name)
        return slot.child;
    const uint32_t found = findIndexedSpanChild(parentIndex, name);
    // A miss is not stored, so a child that appendChildNode links later is still found.
    if (found != 0)
        slot = {parentIndex, name, found};
    return found;
}

uint32_t AggregateMetricForest::findIndexedSpanChild(uint32_t parentIndex, uint32_t name)
{
    if (wideParents_.count(parentIndex) != 0) {
        const auto found = wideChildren_.find(spanChildKey(parentIndex, name));
        return found == wideChildren_.end() ? 0 : found->second;
    }
    uint32_t walked = 0;
    const uint32_t found = findChild(*this, parentIndex, [&](uint32_t child) {
        ++walked;
        const AggregateMetric& candidate = node(child);
        return isSpanKind(kindOf(candidate)) && nameIdOf(candidate) == name;
    });
    // Only a walk that misses has counted every child, markers and values included. At 16 or more
    // the parent is indexed, and the child addChild then makes joins the map through noteChild.
    if (found == 0 && walked >= wideParentChildren)
        indexSpanChildren(parentIndex);
    return found;
}

void AggregateMetricForest::indexSpanChildren(uint32_t parentIndex)
{
    // Marked first, because noteChild ignores parents outside this set.
    wideParents_.insert(parentIndex);
    forEachChild(*this, parentIndex, [&](uint32_t child) { noteChild(parentIndex, child, node(child)); });
}

void AggregateMetricForest::noteChild(uint32_t parentIndex, uint32_t childIndex, const AggregateMetric& child)
{
    // An entry already in the map is kept, so among spans of one name the first child wins, as in
    // the walk.
    if (isSpanKind(kindOf(child)) && wideParents_.count(parentIndex) != 0)
        wideChildren_.emplace(spanChildKey(parentIndex, nameIdOf(child)), childIndex);
}

void AggregateMetricForest::childrenRelinked()
{
    wideChildren_.clear();
    wideParents_.clear();
    // The size is kept because it has to match foundChildBits_, which selects the slot.
    foundChildren_.assign(foundChildren_.size(), FoundChild{});
}

uint64_t AggregateMetricForest::memoryUse() const
{
    constexpr uint64_t bytesPerIndexEntry = 32;
    return memoryEstimate() + bytesPerIndexEntry * (wideChildren_.size() + wideParents_.size());
}

// A new node starts from zero, so adding the counts also gives a new top-level node its own.
uint32_t AggregateMetricForest::enterNode(uint64_t time, uint32_t name, uint64_t bytes, uint32_t allocations)
{
    const uint32_t index = openSpan(time, name, false);
    AggregateMetric& entered = node(index);
    entered.cumulativeBytes += bytes;
    entered.cumulativeAllocations += allocations;
    return index;
}

void AggregateMetricForest::appendChildNode(uint32_t parentIndex, AggregateMetric& parent, uint32_t childIndex,
                                            AggregateMetric& child)
{
    appendChild(parentIndex, parent, childIndex, child);
    child.parentId = parentIndex;
    noteChild(parentIndex, childIndex, child);
}

uint32_t AggregateMetricForest::newNode(uint32_t name, MetricKind kind)
{
    return allocateNode(name, kind, 0);
}

uint32_t AggregateMetricForest::findChildNamed(uint32_t parentIndex, uint32_t name) const
{
    // Matches a child of whatever kind, while findSpanChild accepts spans only.
    return findChild(*this, parentIndex, [&](uint32_t child) { return nameIdOf(node(child)) == name; });
}

void AggregateMetricForest::dumpFields(std::ostream& out, uint32_t index, bool showCounts, bool sorted)
{
    AggregateMetric& dumped = node(index);
    const MetricKind kind = kindOf(dumped);
    out << "{n=\"" << nameText(nameIdOf(dumped)) << "\",t=" << dumped.timeStamp;
    if (showCounts)
        out << ",c=" << dumped.count;
    if (!sorted)
        out << ",p=" << dumped.parentId;
    out << ",tb=" << dumped.cumulativeBytes << ",ob=" << dumped.ownBytes << ",ta=" << dumped.cumulativeAllocations
        << ",oa=" << dumped.ownAllocations;
    if (!sorted)
        out << ",p=" << dumped.parentId;
    out << ",ty=" << metricKindName(kind);
    if (isSpanKind(kind)) {
        out << ",own=" << dumped.ownTime << ",tot=" << dumped.cumulativeTime << ",zq=" << (dumped.isZQFunction ? 1 : 0);
        // A node cut at both ends prints tr=LR; an uncut one has no tr field.
        if (dumped.leftTruncated || dumped.rightTruncated)
            out << ",tr=" << (dumped.leftTruncated ? "L" : "") << (dumped.rightTruncated ? "R" : "");
    } else {
        dumpValue(out, index, dumped);
    }
}

void AggregateMetricForest::dump(std::ostream& out, const std::string& lineEnd, bool showCounts, bool sorted)
{
    out << "----- Aggregate Metric Forest ------" << lineEnd << "{incompleteData=" << (incompleteData ? "true" : "false")
        << ", totalSamples=" << totalSamples << ", totalOmbrelTime=" << totalOmbrelTime << "}" << lineEnd;
    dumpMetricTree(out, lineEnd, showCounts, sorted);
}

}
