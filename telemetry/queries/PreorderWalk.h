// A depth-first walk of a run-forest subtree in preorder, node before children, without native recursion.
#pragma once

#include "telemetry/database/ForestChildren.h"

#include <cstdint>
#include <vector>

namespace telemetry {

enum class WalkStep : uint8_t { descend, skipChildren, stop };

// Calls visit(index) for top and its descendants, children in order; true when a visit stopped the walk.
template <typename Forest, typename Visit>
bool walkPreorder(const Forest& forest, uint32_t top, Visit visit)
{
    std::vector<uint32_t> pending{top};
    std::vector<uint32_t> children;
    while (!pending.empty()) {
        const uint32_t index = pending.back();
        pending.pop_back();
        const WalkStep step = visit(index);
        if (step == WalkStep::stop)
            return true;
        if (step == WalkStep::skipChildren)
            continue;
        children.clear();
        forEachChild(forest, index, [&](uint32_t child) { children.push_back(child); });
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return false;
}

}
