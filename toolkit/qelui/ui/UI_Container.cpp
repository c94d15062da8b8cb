// Editing the child list; the node hears of every change.
#include "toolkit/qelui/ui/UI_Container.h"

#include "toolkit/qelui/ui/UI_Node.h"

#include <algorithm>

namespace qelui::ui {

// Keeps a node's children in a vector of counted pointers and reports each edit to the node
// through hooks. The list is changed first and the hook called afterwards, so the hook sees the
// finished list; only BeforeChildAdded runs ahead of its change.
UI_Container::~UI_Container() = default;

UI_Node* UI_Container::ChildGet(size_t index) const
{
    return index < children_.size() ? children_[index].get() : nullptr;
}

int64_t UI_Container::ChildIndex(const UI_Node* child) const
{
    const auto found = std::find_if(children_.begin(), children_.end(),
                                    [child](const UI_NodeP& c) { return c.get() == child; });
    return found == children_.end() ? -1 : found - children_.begin();
}

void UI_Container::ChildPushBack(const UI_NodeP& child) { ChildInsert(children_.size(), child); }

void UI_Container::ChildInsert(size_t position, const UI_NodeP& child)
{
    // A node never joins its own subtree: the tree would become a cycle.
    if (!child || child->UI_IsAncestorOf(static_cast<const UI_Node*>(this)))
        return;
    // The argument may refer to the old parent's own list entry, which the removal erases.
    const UI_NodeP held = child;
    if (UI_Node* oldParent = held->UI_GetParentNode())
        oldParent->ChildRemove(held.get());
    BeforeChildAdded();
    // Clamped after the removal: appending a child already in this list of three passes 3, but
    // only two remain, so it goes in at 2.
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(std::min(position, children_.size())), held);
    ChildAdded(held.get());
}

bool UI_Container::ChildRemove(UI_Node* child)
{
    const int64_t index = ChildIndex(child);
    if (index < 0)
        return false;
    // Keeps the child alive until ChildRemoved returns, as the list may have held the last
    // reference.
    const UI_NodeP held = children_[static_cast<size_t>(index)];
    children_.erase(children_.begin() + index);
    ChildRemoved(held.get());
    return true;
}

void UI_Container::ChildSwapOrder(size_t a, size_t b)
{
    if (a >= children_.size() || b >= children_.size() || a == b)
        return;
    std::swap(children_[a], children_[b]);
    ChildOrderChanged();
}

void UI_Container::ChildMove(size_t from, size_t to)
{
    if (from >= children_.size() || to >= children_.size() || from == to)
        return;
    UI_NodeP moving = std::move(children_[from]);
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(from));
    // The target is the final index: moving 0 to 2 in A, B, C gives B, C, A.
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(to), std::move(moving));
    ChildOrderChanged();
}

void UI_Container::DeleteChildren()
{
    // Emptying the list first means every hook finds no children left, while this copy keeps them
    // alive.
    ChildList removed;
    removed.swap(children_);
    for (const UI_NodeP& child : removed)
        ChildRemoved(child.get());
}

}
