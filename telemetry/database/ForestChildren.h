// Visiting and searching the children of a forest node in their order.
#pragma once

#include <cstdint>

namespace telemetry {

// Siblings form a ring: the last child links on to the first.
template <typename Forest>
uint32_t firstChild(const Forest& forest, uint32_t parent)
{
    const uint32_t last = forest.getLastChild(parent, forest.node(parent));
    return last == 0 ? 0 : forest.getNextSibling(last, forest.node(last));
}

// The first child of parent for which accept(child) holds, 0 when none.
template <typename Forest, typename Accept>
uint32_t findChild(const Forest& forest, uint32_t parent, Accept accept)
{
    const uint32_t last = forest.getLastChild(parent, forest.node(parent));
    if (last == 0)
        return 0;
    uint32_t child = last;
    do {
        child = forest.getNextSibling(child, forest.node(child));
        if (accept(child))
            return child;
    } while (child != last);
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
