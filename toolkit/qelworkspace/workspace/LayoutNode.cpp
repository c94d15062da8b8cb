// Splitter nodes own their parts; a part knows its splitter.
#include "toolkit/qelworkspace/workspace/LayoutNode.h"

#include <cmath>

namespace qelworkspace::workspace {

// Keeps the links of a splitter tree right in both directions and divides a splitter's length
// between its parts. Parts are owned downwards and point back up without owning, so they are
// exchanged through ReplacePart, which updates both links.
LayoutNode::~LayoutNode() = default;

SplitterNode::SplitterNode(bool orient, double place, std::unique_ptr<LayoutNode> first, std::unique_ptr<LayoutNode> second)
    : orient_(orient)
{
    SetPlace(place);
    ReplacePart(0, std::move(first));
    ReplacePart(1, std::move(second));
}

SplitterNode::~SplitterNode() = default;

// NaN is caught first because clamp would let it through.
void SplitterNode::SetPlace(double place) { place_ = std::isnan(place) ? 0.5 : std::clamp(place, 0.0, 1.0); }

std::unique_ptr<LayoutNode> SplitterNode::ReplacePart(int index, std::unique_ptr<LayoutNode> part)
{
    if (part)
        part->parent_ = this;
    std::unique_ptr<LayoutNode> old = std::move(parts_[index]);
    parts_[index] = std::move(part);
    if (old)
        old->parent_ = nullptr;
    return old;
}

bool SplitterNode::IsVisible() const
{
    return (parts_[0] && parts_[0]->IsVisible()) || (parts_[1] && parts_[1]->IsVisible());
}

int32_t SplitterNode::FirstPartLength(double place, int32_t length)
{
    // The handle's 4 pixels come off first: place 0.5 of 103 leaves 99, and 49.5 rounds up to 50;
    // a length under 4 gives 0.
    const int32_t room = std::max(length - kHandleSize, 0);
    const double first = std::floor(place * room + 0.5);
    return static_cast<int32_t>(std::clamp(first, 0.0, static_cast<double>(room)));
}

}
