// Lengths and positions of every view in one slice, once its container's guides have settled.
#include "qellua/layout/ChildPlacement.h"

#include "qellua/layout/LayoutRules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace morvane {
namespace {

using namespace rules;

// A container's spare space, handed out in shares to the children that take one; the last takers get the
// remainder of the integer division.
class SpareSpace {
public:
    SpareSpace(std::int32_t extra, std::int32_t takers) : extra_(extra), takers_(takers) {}

    // Later takers absorb the rounding: 10 units for 3 takers go out as 3, 3 and 4, so the shares
    // add up to the whole of extra. A negative extra is handed out the same way, as negative
    // shares.
    std::int32_t Take()
    {
        // Covers a container without takers, which would otherwise divide by zero.
        if (takers_ < 1)
            return 0;
        const std::int32_t share = extra_ / takers_;
        --takers_;
        extra_ -= share;
        return share;
    }

private:
    std::int32_t extra_;
    std::int32_t takers_;
};

// Counts trailing children too, because PlaceTrailingRun and the forward pass of PlaceSequential
// draw from the same SpareSpace.
std::int32_t CountSharers(const LayoutNode& container, int slice)
{
    std::int32_t count = 0;
    for (LayoutNode* node = LayoutTree::FirstChild(container); node; node = LayoutTree::NextSibling(*node))
        count += SharesSpace(AlignmentOf(node->view, slice)) ? 1 : 0;
    return count;
}

// The clamp has to come before the cast: converting a double outside the int32 range is undefined
// behaviour.
std::int32_t ToInt32(double value)
{
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(value, low, high));
}

// Where a proportional child sits in its share: as far into the share as current is into the content.
std::int32_t ProportionalOffset(std::int32_t progress, std::int32_t room, std::int32_t share)
{
    // A room of 0 leaves nothing to be proportional to, and the division would fail to give a
    // usable number.
    if (room == 0)
        return 0;
    // Rounds halves up: progress 30 in a room of 120 with share 50 gives 12.5, so the child moves
    // 13 into its share.
    return ToInt32(std::floor(static_cast<double>(progress) / room * share + 0.5));
}

// The trailing run: the children at the end aligned to the trailing edge, placed from that edge backwards.
// Returns the first child of the run, or null when there is none.
LayoutNode* PlaceTrailingRun(LayoutNode& container, int slice, SpareSpace& spare)
{
    const LayoutView& view = container.view;
    const Guides& entries = view.guideLists[slice].trailing;
    // The container's own length must already be placed, since the whole run is measured back from
    // it.
    std::int32_t edge = Minus(view.placement[slice].length, Trail(view, slice));
    std::size_t index = 0;
    LayoutNode* runStart = nullptr;
    for (LayoutNode* node = LayoutTree::LastChild(container); node; node = LayoutTree::PreviousSibling(*node)) {
        LayoutView& child = node->view;
        const Alignment alignment = AlignmentOf(child, slice);
        // The first child that is not trailing ends the run; it and everything before it are left
        // to the forward pass.
        if (!IsTrailing(alignment))
            break;
        SlicePlacement& placement = child.placement[slice];
        placement.length = child.measuredLength[slice];
        const Guides& guides = child.guideLists[slice].trailing;
        // Puts the item's first guide on the container's entry. In a container 200 long, with
        // entry 30 and guide 10, edge becomes 180, so the guide lies at 170, which is 30 from the
        // end.
        if (!SkipsGuides(child, slice) && !guides.empty()) {
            // The entry is the guide's distance from the container's trailing edge.
            if (IsItem(child) && index < entries.size())
                edge = Plus(Minus(view.placement[slice].length, entries[index]), guides[0]);
            // Containers use up their entries as well, although they do not move edge; otherwise
            // the next item would meet the wrong entry.
            index += guides.size();
        }
        if (alignment == Alignment::TrailingFill)
            placement.length = Plus(child.measuredLength[slice], spare.Take());
        placement.position = Minus(edge, placement.length);
        // spacingBefore is the gap to the previous sibling, which is the next child this backward
        // loop visits.
        edge = Minus(placement.position, child.spacingBefore);
        runStart = node;
    }
    return runStart;
}

// Places the trailing run from the end, then walks forward from the leading edge up to that run,
// carrying the running position in current.
void PlaceSequential(LayoutNode& container, int slice)
{
    const LayoutView& view = container.view;
    const std::int32_t length = view.placement[slice].length;
    const std::int32_t lead = Lead(view, slice);
    const std::int32_t contentLength = Minus(Minus(length, lead), Trail(view, slice));
    // Spare space is what the final length has beyond the required length that Require stored for
    // this container.
    SpareSpace spare(Minus(length, view.requiredLength[slice]), CountSharers(container, slice));

    // Runs before the forward pass because it decides where that pass stops. It also draws its
    // shares first, so children in front of the run get theirs from what remains.
    LayoutNode* const runStart = PlaceTrailingRun(container, slice, spare);
    const Guides& entries = view.guideLists[slice].leading;
    std::size_t index = 0;
    std::int32_t current = lead;
    for (LayoutNode* node = LayoutTree::FirstChild(container); node != runStart;
         node = LayoutTree::NextSibling(*node)) {
        LayoutView& child = node->view;
        SlicePlacement& placement = child.placement[slice];
        const Alignment alignment = AlignmentOf(child, slice);
        current = Plus(current, child.spacingBefore);
        if (alignment != Alignment::LeadingFill)
            placement.length = child.measuredLength[slice];
        // Draws exactly one share for each sharing child, in child order, so that the draws match
        // the number counted by CountSharers.
        const std::int32_t share = SharesSpace(alignment) && !IsTrailing(alignment) ? spare.Take() : 0;
        switch (alignment) {
        case Alignment::Leading:
        case Alignment::LeadingFill: {
            const Guides& guides = child.guideLists[slice].leading;
            if (!SkipsGuides(child, slice) && !guides.empty()) {
                // Lines the item up by its guide, not its edge: entry 40 and guide 12 put the
                // child at 28, so the guide falls on 40.
                if (IsItem(child) && index < entries.size())
                    current = Minus(entries[index], guides[0]);
                index += guides.size();
            }
            if (alignment == Alignment::LeadingFill)
                placement.length = Plus(child.measuredLength[slice], share);
            placement.position = current;
            break;
        }
        case Alignment::Trailing:
        case Alignment::TrailingFill:
            // The backward run stopped behind this child, so a sibling that is not trailing must
            // follow it.
            throw std::logic_error("Right align item before other item.");
        case Alignment::Center:
            // The whole share is used up around the child: of a share of 9, 4 go before it and 5
            // remain after it, as current advances by the full 9 plus the child's length.
            placement.position = Plus(current, share / 2);
            current = Plus(current, share);
            break;
        case Alignment::Proportional:
            // Room is the content length without this child and its share. With content 200, child
            // 40, share 40 and current 30 past the lead, room is 120 and the offset 10. At
            // progress 0 the child sits at the start of its share, and at progress equal to room
            // it sits at the end.
            placement.position = Plus(current, ProportionalOffset(Minus(current, lead),
                Minus(Minus(contentLength, child.measuredLength[slice]), share), share));
            current = Plus(current, share);
            break;
        // PrepareContainerGuides replaces Inherit with the container's child alignment. A child
        // that is still Inherit here gets a length but no new position.
        case Alignment::Inherit:
            break;
        }
        current = Plus(current, placement.length);
    }
}

// Each child is placed on its own between start and end; siblings do not push one another and no
// spare space is shared out.
void PlaceParallel(LayoutNode& container, int slice)
{
    const LayoutView& view = container.view;
    const std::int32_t length = view.placement[slice].length;
    const GuideLists& entries = view.guideLists[slice];
    const std::int32_t indent = view.attributes.indent;
    for (LayoutNode* node = LayoutTree::FirstChild(container); node; node = LayoutTree::NextSibling(*node)) {
        LayoutView& child = node->view;
        SlicePlacement& placement = child.placement[slice];
        const Alignment alignment = AlignmentOf(child, slice);
        const GuideLists& guides = child.guideLists[slice];
        // Only items are moved to meet an entry. A child container stays at the plain edge offset,
        // because PushParallel has already rewritten its guides relative to that offset.
        const bool aligned = IsItem(child) && !SkipsGuides(child, slice);
        if (alignment != Alignment::LeadingFill)
            placement.length = child.measuredLength[slice];
        // The indent applies just on the side the child is aligned to; centred children get none.
        std::int32_t start = Plus(Lead(view, slice), IsLeading(alignment) ? indent : 0);
        std::int32_t end = Minus(Minus(length, Trail(view, slice)), IsTrailing(alignment) ? indent : 0);
        switch (alignment) {
        case Alignment::Leading:
        case Alignment::LeadingFill:
            // Entry 0 is the right one for each child, as parallel children all count their
            // entries from the start of the list.
            if (aligned && !guides.leading.empty() && !entries.leading.empty())
                start = Minus(entries.leading[0], guides.leading[0]);
            // Must follow the guide adjustment, since the filled length runs from the moved start
            // to end.
            if (alignment == Alignment::LeadingFill)
                placement.length = Minus(end, start);
            placement.position = start;
            break;
        case Alignment::Trailing:
        case Alignment::TrailingFill:
            // Trailing entries and guides are distances from the trailing edge, so the entry is
            // first turned into a position and the guide added back.
            if (aligned && !guides.trailing.empty() && !entries.trailing.empty())
                end = Plus(Minus(length, entries.trailing[0]), guides.trailing[0]);
            if (alignment == Alignment::TrailingFill)
                placement.length = Minus(end, start);
            placement.position = Minus(end, placement.length);
            break;
        case Alignment::Center:
        case Alignment::Proportional:
            // Splits the leftover evenly: start 10, end 110 and length 40 give position 40, with
            // 30 free on both sides.
            placement.position = Minus(Plus(start, end), child.measuredLength[slice]) / 2;
            break;
        case Alignment::Inherit:
            break;
        }
    }
}

} // namespace

// Both branches read the container's own placement length, so a container has to be given its
// length by its parent before its children are placed.
void PlaceChildren(LayoutNode& container, int slice)
{
    if (IsSequential(container.view, slice))
        PlaceSequential(container, slice);
    else
        PlaceParallel(container, slice);
}

// Reads the children's overhang and their positions relative to this container, so it has to run
// after the children's own overhang is known and before FinishPositions shifts those positions.
void ComputeOverhang(LayoutNode& container, int slice)
{
    LayoutView& view = container.view;
    SlicePlacement& own = view.placement[slice];
    const LayoutNode* const first = LayoutTree::FirstChild(container);
    if (first == nullptr) {
        own.overhang = view.attributes.extents.slices[slice].overhang;
        return;
    }
    // Along a sequence just the two end children are looked at: a head with overhang 8 at position
    // 5 reaches 3 outside the container.
    if (IsSequential(view, slice)) {
        const SlicePlacement& head = first->view.placement[slice];
        const SlicePlacement& tail = LayoutTree::LastChild(container)->view.placement[slice];
        own.overhang.first = std::max(own.overhang.first, Minus(head.overhang.first, head.position));
        own.overhang.second =
            std::max(own.overhang.second, Minus(Plus(Plus(tail.position, tail.length), tail.overhang.second), own.length));
        return;
    }
    const LengthPair& frame = view.attributes.extents.slices[slice].frame;
    // before and after hold the smallest distance from each edge to a child's reach, starting from
    // the frame. A child at 4 with a leading overhang of 10 gives -6, which becomes an overhang of
    // 6 below.
    std::int32_t before = frame.first;
    std::int32_t after = frame.second;
    for (const LayoutNode* node = first; node; node = LayoutTree::NextSibling(*node)) {
        const SlicePlacement& child = node->view.placement[slice];
        before = std::min(before, Minus(child.position, child.overhang.first));
        after = std::min(after, Minus(Minus(Minus(own.length, child.overhang.second), child.length), child.position));
    }
    own.overhang.first = std::max(own.overhang.first, Minus(0, before));
    own.overhang.second = std::max(own.overhang.second, Minus(0, after));
}

// The node's own position is added to each child's, so parents must be finished before their
// children, and each node once: a second call would add the position again.
void FinishPositions(LayoutNode& node, std::int32_t rootCoordinates, int slice)
{
    LayoutView& view = node.view;
    SlicePlacement& placement = view.placement[slice];
    const Alignment alignment = AlignmentOf(view, slice);
    // Trailing guides are kept as distances from the trailing edge, so they are flipped with the
    // final length. Other alignments leave the published guides as they were.
    if (IsLeading(alignment))
        placement.guides = view.guideLists[slice].leading;
    else if (IsTrailing(alignment))
        placement.guides = FlipGuides(view.guideLists[slice].trailing, placement.length);
    // Leaving here keeps the children's positions relative to this view.
    if (rootCoordinates == 0 && view.attributes.ownCoordinates)
        return;
    for (LayoutNode* child = LayoutTree::FirstChild(node); child; child = LayoutTree::NextSibling(*child))
        child->view.placement[slice].position = Plus(child->view.placement[slice].position, placement.position);
}

} // namespace morvane
