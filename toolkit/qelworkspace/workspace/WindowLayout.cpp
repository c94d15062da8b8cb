// Layout arithmetic in whole pixels.
#include "toolkit/qelworkspace/workspace/WindowLayout.h"

#include <algorithm>

namespace qelworkspace::workspace {

namespace {

Rect32 takeEdge(Rect32& room, int32_t type, int32_t thickness)
{
    const bool across = type == kInsertLeft || type == kInsertRight;
    // std::clamp needs a room that is not negative. SetClientSize ensures that at the start, and
    // no edge takes more than is left, so it holds for each later edge too.
    const int32_t size = std::clamp(thickness, 0, across ? room.width : room.height);
    Rect32 taken = room;
    switch (type) {
    case kInsertTop: taken.height = size; room.top += size; room.height -= size; break;
    case kInsertLeft: taken.width = size; room.left += size; room.width -= size; break;
    // The bottom and right cases read the room's far side before shrinking it; the other order
    // would put the strip too far in.
    case kInsertBottom: taken.top = room.Bottom() - size; taken.height = size; room.height -= size; break;
    default: taken.left = room.Right() - size; taken.width = size; room.width -= size; break;
    }
    return taken.IsEmpty() ? Rect32() : taken;
}

// Walks hidden branches too, passing them empty rectangles, so no node keeps a place from an
// earlier layout.
void layoutNode(LayoutNode* node, const Rect32& area)
{
    const bool shown = node->IsVisible();
    node->SetLaidOut(area, shown);
    SplitterNode* splitter = node->AsSplitter();
    if (!splitter)
        return;
    LayoutNode* first = splitter->GetPart(0);
    LayoutNode* second = splitter->GetPart(1);
    // With a part hidden there is no handle either: the visible sibling gets the whole area.
    if (!shown || !first->IsVisible() || !second->IsVisible()) {
        layoutNode(first, shown && first->IsVisible() ? area : Rect32());
        layoutNode(second, shown && second->IsVisible() ? area : Rect32());
        return;
    }
    const bool stacked = splitter->GetOrient();
    const int32_t length = stacked ? area.height : area.width;
    const int32_t firstLength = SplitterNode::FirstPartLength(splitter->GetPlace(), length);
    const int32_t secondStart = firstLength + SplitterNode::kHandleSize;
    // With a length of 800 and a first part of 300, the 4 pixel handle puts the second at 304 with
    // 496 left. A room too short for both gives 0, not a negative length.
    const int32_t secondLength = std::max(length - secondStart, 0);
    if (stacked) {
        layoutNode(first, Rect32(area.left, area.top, area.width, firstLength));
        layoutNode(second, Rect32(area.left, area.top + secondStart, area.width, secondLength));
    } else {
        layoutNode(first, Rect32(area.left, area.top, firstLength, area.height));
        layoutNode(second, Rect32(area.left + secondStart, area.top, secondLength, area.height));
    }
}

}

// Earlier edges take the full side. In 800 by 600 with top 30 and left 200, top first gives a
// strip 800 wide and a left one 570 high; left first gives 600 wide and 600 high.
Rect32 LayoutStaticElements(const Rect32& client, const StaticOrder& order,
                            const std::array<int32_t, kStaticInsertionTypes>& thickness, StaticRects& rects)
{
    Rect32 room = client;
    rects.fill(Rect32());
    for (const int32_t type : order)
        rects[static_cast<size_t>(type)] = takeEdge(room, type, thickness[static_cast<size_t>(type)]);
    return room;
}

void LayoutTree(LayoutNode* root, const Rect32& area, const LayoutNode* maximized)
{
    if (!root)
        return;
    if (!maximized || !maximized->IsVisible())
        return layoutNode(root, area);
    // Every node is passed the same area, but only the maximised one is marked as shown. A frame
    // from outside this tree would leave all nodes hidden.
    ForEachNode(root, [&](LayoutNode* node) { node->SetLaidOut(area, node == maximized); });
}

}
