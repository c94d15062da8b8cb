// The ordered tree of layout views, walked with every node before (pre-order) or after (post-order) its
// descendants; hidden views are skipped together with everything below them.
#include "qellua/layout/LayoutTree.h"

#include <utility>

namespace morvane {

// Links, unlinks and frees nodes joined by plain pointers, and finds the next node of a walk. The
// tree owns its nodes: Insert allocates them, Remove unlinks a subtree before Destroy frees it,
// and Clear repeats that until no top-level node is left. The count includes hidden nodes, while
// the walk helpers step over them.
LayoutTree::~LayoutTree()
{
    Clear();
}

LayoutNode* LayoutTree::Insert(LayoutNode* parent, LayoutView view, bool asFirst)
{
    auto* node = new LayoutNode;
    node->view = std::move(view);
    node->parent = parent;
    // References to the list's two ends let the same code serve a parent's children and the top
    // level; in an empty list the new node becomes both ends.
    LayoutNode*& first = parent != nullptr ? parent->firstChild : firstTop_;
    LayoutNode*& last = parent != nullptr ? parent->lastChild : lastTop_;
    if (asFirst) {
        node->next = first;
        (first != nullptr ? first->previous : last) = node;
        first = node;
    } else {
        node->previous = last;
        (last != nullptr ? last->next : first) = node;
        last = node;
    }
    ++count_;
    return node;
}

LayoutPosition LayoutTree::Remove(LayoutNode* node)
{
    // Worked out first, because node is gone after Destroy. The next sibling may be a hidden one.
    const LayoutPosition after = node->next != nullptr ? LayoutPosition{node->next, Edge::Opening}
                                                       : LayoutPosition{node->parent, Edge::Closing};
    Unlink(node);
    count_ -= Destroy(node);
    return after;
}

LayoutPosition LayoutTree::Remove(LayoutPosition first, LayoutPosition end)
{
    LayoutPosition after = first;
    // An end on a closing edge gives no stop node, so the range runs to the last sibling.
    const LayoutNode* const stop = end.edge == Edge::Opening ? end.node : nullptr;
    for (LayoutNode* node = first.edge == Edge::Opening ? first.node : nullptr; node != nullptr && node != stop;) {
        after = Remove(node);
        node = after.edge == Edge::Opening ? after.node : nullptr;
    }
    return after;
}

void LayoutTree::Clear()
{
    while (firstTop_ != nullptr)
        Remove(firstTop_);
}

void LayoutTree::Unlink(LayoutNode* node)
{
    LayoutNode*& first = node->parent != nullptr ? node->parent->firstChild : firstTop_;
    LayoutNode*& last = node->parent != nullptr ? node->parent->lastChild : lastTop_;
    (node->previous != nullptr ? node->previous->next : first) = node->next;
    (node->next != nullptr ? node->next->previous : last) = node->previous;
}

// Deletes a subtree without recursion, so that its depth cannot exhaust the stack.
std::size_t LayoutTree::Destroy(LayoutNode* node)
{
    std::size_t destroyed = 0;
    // The climb below ends at this null instead of going on into the surviving parent.
    node->parent = nullptr;
    node->next = nullptr;
    while (node != nullptr) {
        if (node->firstChild != nullptr) {
            LayoutNode* const child = node->firstChild;
            // Taking the child off the list before descending means the climb back finds the next
            // one still alive. For a(b c) the order of deletion is b, c, a, and the result is 3.
            node->firstChild = child->next;
            child->next = nullptr;
            node = child;
            continue;
        }
        LayoutNode* const parent = node->parent;
        delete node;
        ++destroyed;
        node = parent;
    }
    return destroyed;
}

LayoutNode* LayoutTree::SkipHidden(LayoutNode* node)
{
    while (node != nullptr && !node->view.visible)
        node = node->next;
    return node;
}

LayoutNode* LayoutTree::SkipHiddenBackward(LayoutNode* node)
{
    while (node != nullptr && !node->view.visible)
        node = node->previous;
    return node;
}

LayoutNode* LayoutTree::NextInPreorder(LayoutNode* node)
{
    if (LayoutNode* const child = FirstChild(*node))
        return child;
    // Tries node's own sibling first, then that of each ancestor; running out of ancestors ends
    // the walk.
    for (; node != nullptr; node = node->parent) {
        if (LayoutNode* const sibling = NextSibling(*node))
            return sibling;
    }
    return nullptr;
}

LayoutNode* LayoutTree::DeepestFirst(LayoutNode* node)
{
    if (node == nullptr)
        return nullptr;
    while (LayoutNode* const child = FirstChild(*node))
        node = child;
    return node;
}

} // namespace morvane
