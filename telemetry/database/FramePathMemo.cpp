// The memo of sampled stacks' aggregated nodes: keyed by a hash of parent and frames, checked word by word.
#include "telemetry/database/FramePathMemo.h"

#include "telemetry/database/AggregateMetricForest.h"

#include <algorithm>

namespace telemetry {

namespace {

// Stacks and their nodes beyond this many words are entered frame by frame.
constexpr size_t maxWords = size_t(1) << 22;

}

void FramePathMemo::use(AggregateMetricForest* forest)
{
    if (forest == forest_)
        return;
    forget();
    forest_ = forest;
}

void FramePathMemo::forget()
{
    settle();
    forest_ = nullptr;
    entries_.clear();
    words_.clear();
    recorded_.clear();
}

// Two frames a word, in two independent lanes, so that the multiplications of a stack overlap.
uint64_t FramePathMemo::keyOf(uint32_t parent, const StoredStack& stack)
{
    constexpr uint64_t odd = 0x9E3779B97F4A7C15ull;
    uint64_t lanes[2] = {odd ^ parent, odd ^ stack.length};
    const uint32_t* frames = stack.entries;
    uint32_t k = 0;
    for (; k + 4 <= stack.length; k += 4) {
        lanes[0] = (lanes[0] ^ (uint64_t(frames[k]) << 32 | frames[k + 1])) * odd;
        lanes[1] = (lanes[1] ^ (uint64_t(frames[k + 2]) << 32 | frames[k + 3])) * odd;
    }
    for (; k < stack.length; ++k)
        lanes[k & 1] = (lanes[k & 1] ^ frames[k]) * odd;
    const uint64_t hash = (lanes[0] ^ (lanes[1] >> 31 | lanes[1] << 33)) * odd;
    return hash ^ hash >> 29;
}

bool FramePathMemo::holds(const Entry& entry, uint32_t parent, const StoredStack& stack) const
{
    return entry.parent == parent && entry.stackLength == stack.length
        && std::equal(stack.begin(), stack.end(), words_.begin() + entry.stackAt);
}

std::optional<FramePathMemo::Path> FramePathMemo::find(uint32_t parent, const StoredStack& stack)
{
    const auto found = entries_.find(keyOf(parent, stack));
    if (found == entries_.end() || !holds(found->second, parent, stack))
        return std::nullopt;
    Entry& entry = found->second;
    return Path{words_.data() + entry.stackAt + entry.stackLength, entry.nodeCount, &entry};
}

void FramePathMemo::add(uint32_t parent, const StoredStack& stack, const std::vector<uint32_t>& nodes)
{
    if (words_.size() + stack.length + nodes.size() > maxWords)
        return;
    const auto [place, added] = entries_.try_emplace(keyOf(parent, stack));
    if (!added)
        return;
    place->second = {parent, uint32_t(words_.size()), stack.length, uint32_t(nodes.size())};
    words_.insert(words_.end(), stack.begin(), stack.end());
    words_.insert(words_.end(), nodes.begin(), nodes.end());
    for (const uint32_t node : nodes) {
        if (node >= recorded_.size())
            recorded_.resize(std::max<size_t>(node + 1, recorded_.size() * 2));
        recorded_[node] = true;
    }
}

void FramePathMemo::countEntry(const Path& path, uint64_t entryTime, uint32_t interval)
{
    Entry& entry = *path.entry;
    if (entry.entries == 0)
        unsettled_.push_back(&entry);
    ++entry.entries;
    entry.timeInside += interval;
    entry.lastEntryTime = entryTime;
    entry.lastEntryOrder = ++entryOrder_;
}

// Paths share nodes, so they are settled in the order of their last entries: each node keeps the
// time of its last entry.
void FramePathMemo::settle()
{
    if (unsettled_.empty())
        return;
    std::sort(unsettled_.begin(), unsettled_.end(),
              [](const Entry* a, const Entry* b) { return a->lastEntryOrder < b->lastEntryOrder; });
    for (Entry* entry : unsettled_) {
        const uint32_t* nodes = words_.data() + entry->stackAt + entry->stackLength;
        for (uint32_t k = 0; k < entry->nodeCount; ++k) {
            forest_->reenterSpans(nodes[k], entry->entries, entry->lastEntryTime, entry->timeInside);
            forest_->node(nodes[k]).isZQFunction = true;
        }
        entry->entries = 0;
        entry->timeInside = 0;
    }
    unsettled_.clear();
}

}
