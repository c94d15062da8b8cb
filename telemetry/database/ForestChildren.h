// Visiting and searching the children of a forest node in their order.
#pragma once

#include <cstdint>

namespace telemetry {

// Calls visit(child) for every child of parent in order.
template <typename Forest, typename Visit>
void forEachChild(const Forest& forest, uint32_t parent, Visit visit)
{
    const uint32_t last = forest.getLastChild(parent, forest.node(parent));
    if (last == 0)
        return;
    uint32_t child = last;
    do {
        child = forest.getNextSibling(child, forest.node(child));
        visit(child);
    } while (child != last);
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

}
