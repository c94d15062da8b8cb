// The run forest's children in node order: a node's first child follows it, and the node after its subtree is its
// next sibling. Only nodes that have children keep links, found by their rank among such nodes; the words that mark
// them reach the newest such node, and nodes past them have no children.
#pragma once

#include "telemetry/database/SegmentedArray.h"

#include <cstdint>

namespace telemetry {

class PreorderLinks {
public:
    // Whether node index has a child.
    bool hasChildren(uint32_t index) const
    {
        return (index >> 6) < wordCount_ && ((words_.at(index >> 6).bits() >> (index & 63)) & 1);
    }

    // The node's last child, 0 when it has none.
    uint32_t lastChild(uint32_t index) const { return hasChildren(index) ? links_.at(rank(index)).lastChild : 0; }

    // One past the last node of the node's subtree: its next sibling, when it has one. A span still open reaches
    // the newest of the forest's `nodeCount` nodes.
    uint32_t subtreeEnd(uint32_t index, uint32_t nodeCount) const
    {
        if (!hasChildren(index))
            return index + 1;
        const uint32_t end = links_.at(rank(index)).end;
        return end != open ? end : nodeCount;
    }

    // Node child, the newest, was appended under parent, the innermost open span.
    void childAppended(uint32_t parent, uint32_t child)
    {
        if (hasChildren(parent))
            links_.at(rank(parent)).lastChild = child;
        else
            addParent(parent, child);
    }

    // The span's subtree ends at nodeCount: it was closed, or left open for good.
    void spanEnded(uint32_t index, uint32_t nodeCount)
    {
        if (hasChildren(index))
            links_.at(rank(index)).end = nodeCount;
    }

    // Nodes that have children.
    uint32_t parentCount() const { return parentCount_; }

private:
    // Parent, which had no child, has its first: child. Out of line, so that the forest's appends, which inline
    // the rest, stay small.
    [[gnu::noinline]] void addParent(uint32_t parent, uint32_t child)
    {
        const uint32_t at = parent >> 6;
        for (; wordCount_ <= at; ++wordCount_)
            words_.append().before = parentCount_;
        words_.at(at).setBit(parent & 63);
        // Words after the parent's count it among the parents before them.
        for (uint32_t later = at + 1; later < wordCount_; ++later)
            ++words_.at(later).before;
        ++parentCount_;
        links_.append() = {child, open};
    }

    // The links of a node with children.
    struct ParentLink {
        uint32_t lastChild;
        uint32_t end;
    };

    // 64 nodes: which have children, and how many nodes before them have.
    struct ParentWord {
        uint32_t before;
        uint32_t low;
        uint32_t high;

        uint64_t bits() const { return uint64_t(high) << 32 | low; }
        void setBit(uint32_t bit)
        {
            if (bit < 32)
                low |= uint32_t(1) << bit;
            else
                high |= uint32_t(1) << (bit - 32);
        }
    };

    // The end of a subtree still open.
    static constexpr uint32_t open = 0;

    uint32_t rank(uint32_t index) const
    {
        const ParentWord& word = words_.at(index >> 6);
        return word.before + uint32_t(__builtin_popcountll(word.bits() & ((uint64_t(1) << (index & 63)) - 1)));
    }

    SegmentedArray<ParentWord, 12> words_;
    SegmentedArray<ParentLink, 14> links_;
    uint32_t wordCount_ = 0;
    uint32_t parentCount_ = 0;
};

}
