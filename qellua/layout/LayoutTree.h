// The ordered tree of layout views, walked with every node before (pre-order) or after (post-order) its
// descendants; hidden views are skipped together with everything below them.
#pragma once

#include "qellua/layout/LayoutTypes.h"

#include <cstddef>

namespace morvane {

struct LayoutNode {
    LayoutNode* parent = nullptr;
    LayoutNode* firstChild = nullptr;
    LayoutNode* lastChild = nullptr;
    LayoutNode* previous = nullptr;
    LayoutNode* next = nullptr;
    LayoutView view;
};

// Each node is passed twice by a full walk: on its opening edge before its children, on its closing edge after.
enum class Edge : std::uint8_t { Closing = 0, Opening = 1 };

// A node and one of its edges; no node stands for the top of the tree.
struct LayoutPosition {
    LayoutNode* node = nullptr;
    Edge edge = Edge::Opening;

    bool empty() const { return node == nullptr; }
};

class LayoutTree {
public:
    LayoutTree() = default;
    LayoutTree(const LayoutTree&) = delete;
    LayoutTree& operator=(const LayoutTree&) = delete;
    ~LayoutTree();

    // Links a new node in as parent's last child, or its first; a null parent is the top level.
    LayoutNode* Insert(LayoutNode* parent, LayoutView view, bool asFirst);
    // Removes node and its descendants; returns the position after them: the next sibling's opening edge,
    // else the parent's closing edge (the top's when node was at the top level).
    LayoutPosition Remove(LayoutNode* node);
    // Removes the siblings from first's node up to end (not included), each with its descendants, and returns the
    // position after the last one removed. When end is none of the later siblings the range runs to the last
    // sibling; a range that starts on a closing edge, or at end, removes nothing and returns where it starts.
    LayoutPosition Remove(LayoutPosition first, LayoutPosition end);
    void Clear();

    std::size_t Count() const { return count_; }
    bool Empty() const { return firstTop_ == nullptr; }
    // The first visible top-level node.
    LayoutNode* Root() const { return SkipHidden(firstTop_); }

    static LayoutNode* FirstChild(const LayoutNode& node) { return SkipHidden(node.firstChild); }
    static LayoutNode* LastChild(const LayoutNode& node) { return SkipHiddenBackward(node.lastChild); }
    static LayoutNode* NextSibling(const LayoutNode& node) { return SkipHidden(node.next); }
    static LayoutNode* PreviousSibling(const LayoutNode& node) { return SkipHiddenBackward(node.previous); }

    template <class Visit>
    void ForEachPreorder(Visit&& visit) const
    {
        for (LayoutNode* node = Root(); node != nullptr; node = NextInPreorder(node))
            visit(*node);
    }

    template <class Visit>
    void ForEachPostorder(Visit&& visit) const
    {
        LayoutNode* node = DeepestFirst(Root());
        while (node != nullptr) {
            LayoutNode* const sibling = NextSibling(*node);
            LayoutNode* const following = sibling != nullptr ? DeepestFirst(sibling) : node->parent;
            visit(*node);
            node = following;
        }
    }

private:
    static LayoutNode* SkipHidden(LayoutNode* node);
    static LayoutNode* SkipHiddenBackward(LayoutNode* node);
    static LayoutNode* NextInPreorder(LayoutNode* node);
    static LayoutNode* DeepestFirst(LayoutNode* node);

    void Unlink(LayoutNode* node);
    std::size_t Destroy(LayoutNode* node);

    LayoutNode* firstTop_ = nullptr;
    LayoutNode* lastTop_ = nullptr;
    std::size_t count_ = 0;
};

} // namespace morvane
