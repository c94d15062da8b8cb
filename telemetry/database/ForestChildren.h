// Visiting and searching the children of a forest node in their order.
#pragma once

#include <cstdint>

namespace telemetry {

// The children of one node still to be visited. Walks that keep a stack of open nodes keep one cursor
// per node. The forest says where the children begin and where they stop: in a ring of siblings, at
// the last child; in a forest in node order, at the end of the parent's subtree.
struct ChildCursor {
    uint32_t bound = 0;
    uint32_t next = 0;  // 0 once every child was taken

    template <typename Forest>
    static ChildCursor of(const Forest& forest, uint32_t parent)
    {
        return forest.childCursor(parent);
    }

    bool done() const { return next == 0; }

    // The next child; the cursor moves past it.
    template <typename Forest>
    uint32_t take(const Forest& forest)
    {
        const uint32_t child = next;
        next = forest.childAfter(child, bound);
        return child;
    }
};

template <typename Forest>
uint32_t firstChild(const Forest& forest, uint32_t parent)
{
    return ChildCursor::of(forest, parent).next;
}

// The first child of parent for which accept(child) holds, 0 when none.
template <typename Forest, typename Accept>
uint32_t findChild(const Forest& forest, uint32_t parent, Accept accept)
{
    for (ChildCursor children = ChildCursor::of(forest, parent); !children.done();) {
        const uint32_t child = children.take(forest);
        if (accept(child))
            return child;
    }
    return 0;
}

// Calls visit(child) for every child of parent in order.
template <typename Forest, typename Visit>
void forEachChild(const Forest& forest, uint32_t parent, Visit visit)
{
    findChild(forest, parent, [&](uint32_t child) {
        visit(child);
        return false;
    });
}

}
