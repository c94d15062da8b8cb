// Depth-first walks over forest nodes that keep a stack of their own instead of native recursion.
#pragma once

#include "telemetry/database/ForestChildren.h"
#include "telemetry/database/MetricNode.h"

#include <cstdint>
#include <vector>

namespace telemetry {

// Visits the span-kind descendants of root depth first, children in order: enter(index) before a
// node's children (false skips them), leave(index) after them. Root itself is not visited.
template <typename Forest, typename Enter, typename Leave>
void walkSpanDescendants(const Forest& forest, uint32_t root, Enter enter, Leave leave)
{
    struct Level {
        uint32_t node;
        ChildCursor children;
    };
    std::vector<Level> levels;
    const auto push = [&](uint32_t index) { levels.push_back({index, ChildCursor::of(forest, index)}); };
    push(root);
    while (!levels.empty()) {
        Level& top = levels.back();
        if (top.children.done()) {
            const uint32_t done = top.node;
            levels.pop_back();
            if (!levels.empty())
                leave(done);
            continue;
        }
        const uint32_t child = top.children.take(forest);
        if (!isSpanKind(kindOf(forest.node(child))))
            continue;
        if (enter(child))
            push(child);
        else
            leave(child);
    }
}

// Visits top and its descendants depth first, children in order: visit(index) returns whether
// to descend, and only the children for which accept(child) holds are visited.
template <typename Forest, typename Visit, typename Accept>
void walkPreorder(const Forest& forest, uint32_t top, Visit visit, Accept accept)
{
    std::vector<uint32_t> pending{top};
    std::vector<uint32_t> children;
    while (!pending.empty()) {
        const uint32_t index = pending.back();
        pending.pop_back();
        if (!visit(index))
            continue;
        children.clear();
        forEachChild(forest, index, [&](uint32_t child) {
            if (accept(child))
                children.push_back(child);
        });
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

}
