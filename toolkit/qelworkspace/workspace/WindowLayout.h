// The layout rules of a window: static elements carved from the client area by priority, then the splitter tree.
#pragma once

#include "toolkit/qelworkspace/workspace/LayoutNode.h"

#include <array>

namespace qelworkspace::workspace {

// Insertion types of the static elements, by the edge they hold.
enum StaticInsertionType : int32_t { kInsertTop = 0, kInsertLeft = 1, kInsertBottom = 2, kInsertRight = 3 };
constexpr int32_t kStaticInsertionTypes = 4;
using StaticRects = std::array<Rect32, kStaticInsertionTypes>;
using StaticOrder = std::array<int32_t, kStaticInsertionTypes>;

// Each element in the order takes the whole remaining length of its edge, as thick as asked (and as there is room
// for); a thickness of 0 takes nothing. Answers the room left inside.
Rect32 LayoutStaticElements(const Rect32& client, const StaticOrder& order,
                            const std::array<int32_t, kStaticInsertionTypes>& thickness, StaticRects& rects);

// Gives every node of the tree its rectangle: a splitter's first part the share of its room that Place says, the
// handle 4 pixels, a part that is not visible none (its sibling takes it all); a maximised frame the whole area
// and every other node none.
void LayoutTree(LayoutNode* root, const Rect32& area, const LayoutNode* maximized);

}
