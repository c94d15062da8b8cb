// What each container needs in one slice and the alignment of its children's guides with its own.
#include "qellua/layout/GuideAlignment.h"

#include "qellua/layout/LayoutRules.h"

#include <algorithm>

namespace morvane {
namespace {

using namespace rules;

// Leading guides are published as given; trailing ones are flipped with the item's length, because
// the trailing passes measure from the trailing edge. Centred and proportional items publish none.
void PublishItemGuides(LayoutView& child, int slice)
{
    const SliceExtents& extents = child.attributes.extents.slices[slice];
    const Alignment alignment = AlignmentOf(child, slice);
    if (IsLeading(alignment))
        child.guideLists[slice].leading = extents.guides;
    else if (IsTrailing(alignment))
        child.guideLists[slice].trailing = FlipGuides(extents.guides, extents.length);
}

// How many leading and trailing guides the child adds to its container; marks a child that takes no part.
std::pair<std::size_t, std::size_t> CountedGuides(LayoutView& child, int slice)
{
    SliceAttributes& attributes = child.attributes.slices[slice];
    const Alignment alignment = attributes.alignment;
    // The flag is stored in the child's attributes, so the exclusion outlasts this call.
    if (!UsesLeadingGuides(alignment) && !UsesTrailingGuides(alignment))
        attributes.skipGuides = true;
    if (attributes.skipGuides)
        return {0, 0};
    const GuideLists& lists = child.guideLists[slice];
    return {UsesLeadingGuides(alignment) ? lists.leading.size() : 0,
            UsesTrailingGuides(alignment) ? lists.trailing.size() : 0};
}

// The last spacing repeats for all further children: with {4, 8}, index 0 gives 4, and index 1 and
// index 5 both give 8.
std::int32_t SpacingOf(const std::vector<std::int32_t>& spacing, std::size_t index)
{
    if (spacing.empty())
        return 0;
    return spacing[std::min(index, spacing.size() - 1)];
}

// Raises the container's entries from index on to offset + each of the child's guides; index advances.
void RaiseEntries(Guides& entries, std::size_t& index, std::int32_t offset, const Guides& guides)
{
    for (const std::int32_t guide : guides) {
        if (index >= entries.size())
            return;
        // Entries can rise but not fall: with offset 20 and guide 5, an entry of 22 becomes 25
        // while one of 30 stays.
        entries[index] = std::max(entries[index], Plus(offset, guide));
        ++index;
    }
}

// Rewrites the child's guides from the container's entries at index on, relative to offset. An item keeps its
// first guide and moves offset so that the guide meets its entry; a container's guides all follow offset.
bool RewriteGuides(Guides& guides, const Guides& entries, std::size_t& index, std::int32_t& offset, bool item)
{
    std::size_t i = 0;
    // With entry 50 and first guide 10, offset becomes 40; a second entry of 70 then sets the
    // second guide to 30. The caller's offset moves too, so later siblings follow the shifted
    // item.
    if (item && !guides.empty() && index < entries.size()) {
        offset = Minus(entries[index], guides[0]);
        ++index, ++i;
    }
    bool changed = false;
    for (; i < guides.size() && index < entries.size(); ++i, ++index) {
        const std::int32_t value = Minus(entries[index], offset);
        // Reports a change just for a real difference, which is what lets SettleGuides stop.
        if (guides[i] != value) {
            guides[i] = value;
            changed = true;
        }
    }
    return changed;
}

// Where an aligned child sits from the container's edges in a parallel slice.
std::int32_t ParallelLeadingOffset(const LayoutView& container, const LayoutView& child, int slice)
{
    return Plus(Lead(container, slice), IsLeading(AlignmentOf(child, slice)) ? container.attributes.indent : 0);
}

std::int32_t ParallelTrailingOffset(const LayoutView& container, const LayoutView& child, int slice)
{
    return Plus(Trail(container, slice), IsTrailing(AlignmentOf(child, slice)) ? container.attributes.indent : 0);
}

void Balance(Guides& entries)
{
    // Up to two entries have at most one gap, so there is nothing to even out.
    if (entries.size() < 3)
        return;
    std::int32_t widest = Minus(entries[1], entries[0]);
    for (std::size_t i = 2; i < entries.size(); ++i)
        widest = std::max(widest, Minus(entries[i], entries[i - 1]));
    // Uses the widest gap everywhere, so no entry moves back: 0, 30, 50 becomes 0, 30, 60.
    for (std::size_t i = 1; i < entries.size(); ++i)
        entries[i] = Plus(entries[0], Times(static_cast<std::int32_t>(i), widest));
}

// requiredLength is replaced at each merge, while measuredLength can only grow. PlaceSequential
// later takes the required length from the placed one to find the spare space.
void Require(LayoutView& container, int slice, std::int32_t required)
{
    container.requiredLength[slice] = required;
    container.measuredLength[slice] = std::max(container.measuredLength[slice], required);
}

// Sweeps backward for the trailing entries, then forward for the leading ones. The children's
// lengths and spacings enter the total in the forward sweep; the backward sweep contributes
// through extra the trailing padding and the shifts its alignment caused.
void MergeSequential(LayoutNode& container, int slice)
{
    LayoutView& view = container.view;
    GuideLists& lists = view.guideLists[slice];
    std::int32_t offset = Trail(view, slice);
    std::int32_t extra = offset;
    std::size_t index = 0;
    for (LayoutNode* node = LayoutTree::LastChild(container); node; node = LayoutTree::PreviousSibling(*node)) {
        const LayoutView& child = node->view;
        const Guides& guides = child.guideLists[slice].trailing;
        if (UsesTrailingGuides(AlignmentOf(child, slice)) && !SkipsGuides(child, slice)) {
            // RaiseEntries advances index, so the child's first entry is remembered for the
            // alignment below.
            const std::size_t first = index;
            RaiseEntries(lists.trailing, index, offset, guides);
            if (IsItem(child) && !guides.empty() && first < lists.trailing.size()) {
                // The raised entry is at least offset plus guide, so the item can just move
                // further from the edge. With entry 30, guide 5 and offset 20 it moves to 25, and
                // the 5 units are added to the required length.
                const std::int32_t moved = Minus(lists.trailing[first], guides[0]);
                extra = Plus(extra, Minus(moved, offset));
                offset = moved;
            }
        }
        offset = Plus(offset, Plus(child.measuredLength[slice], child.spacingBefore));
    }

    std::int32_t current = Lead(view, slice);
    index = 0;
    for (LayoutNode* node = LayoutTree::FirstChild(container); node; node = LayoutTree::NextSibling(*node)) {
        const LayoutView& child = node->view;
        const Guides& guides = child.guideLists[slice].leading;
        current = Plus(current, child.spacingBefore);
        // Mirrors the trailing sweep, but the shift needs no separate sum because current itself
        // ends up in the total.
        if (UsesLeadingGuides(AlignmentOf(child, slice)) && !SkipsGuides(child, slice)) {
            const std::size_t first = index;
            RaiseEntries(lists.leading, index, current, guides);
            if (IsItem(child) && !guides.empty() && first < lists.leading.size())
                current = Minus(lists.leading[first], guides[0]);
        }
        current = Plus(current, child.measuredLength[slice]);
    }
    // current is already summed here, so widened entries count towards the required length from
    // the next merge on.
    if (view.attributes.slices[slice].balance)
        Balance(lists.leading);
    Require(view, slice, Plus(current, extra));
}

// Raises all entries in a first loop and measures in a second, because an item's offset depends on
// the final entry, which a later sibling may still raise.
void MergeParallel(LayoutNode& container, int slice)
{
    LayoutView& view = container.view;
    GuideLists& lists = view.guideLists[slice];
    for (LayoutNode* node = LayoutTree::FirstChild(container); node; node = LayoutTree::NextSibling(*node)) {
        const LayoutView& child = node->view;
        if (SkipsGuides(child, slice))
            continue;
        const Alignment alignment = AlignmentOf(child, slice);
        // Every child starts at entry 0, since parallel children share the same entries instead of
        // following one another.
        std::size_t index = 0;
        if (UsesLeadingGuides(alignment))
            RaiseEntries(lists.leading, index, ParallelLeadingOffset(view, child, slice),
                         child.guideLists[slice].leading);
        index = 0;
        if (UsesTrailingGuides(alignment))
            RaiseEntries(lists.trailing, index, ParallelTrailingOffset(view, child, slice),
                         child.guideLists[slice].trailing);
    }

    // The lower bound for a container without children: its padding alone.
    std::int32_t required = Plus(Lead(view, slice), Trail(view, slice));
    for (LayoutNode* node = LayoutTree::FirstChild(container); node; node = LayoutTree::NextSibling(*node)) {
        const LayoutView& child = node->view;
        const Alignment alignment = AlignmentOf(child, slice);
        const GuideLists& guides = child.guideLists[slice];
        std::int32_t leading = ParallelLeadingOffset(view, child, slice);
        std::int32_t trailing = ParallelTrailingOffset(view, child, slice);
        // An item is shifted to meet the entry, which can widen the container: entry 40 and guide
        // 10 give a leading offset of 30, and with length 100 and trailing 10 the container needs
        // 140.
        if (IsItem(child) && !SkipsGuides(child, slice)) {
            if (UsesLeadingGuides(alignment) && !guides.leading.empty() && !lists.leading.empty())
                leading = Minus(lists.leading[0], guides.leading[0]);
            if (UsesTrailingGuides(alignment) && !guides.trailing.empty() && !lists.trailing.empty())
                trailing = Minus(lists.trailing[0], guides.trailing[0]);
        }
        required = std::max(required, Plus(Plus(leading, child.measuredLength[slice]), trailing));
    }
    Require(view, slice, required);
}

// Walks the children with the same offsets and index steps as MergeSequential; the two must stay
// in step, or guides would be matched with other children's entries. Returns at the first change,
// because that child's length may grow once its own children are realigned, and the offsets of the
// siblings after it depend on that length.
bool PushSequential(LayoutNode& container, int slice)
{
    const GuideLists& lists = container.view.guideLists[slice];
    std::int32_t offset = Trail(container.view, slice);
    std::size_t index = 0;
    for (LayoutNode* node = LayoutTree::LastChild(container); node; node = LayoutTree::PreviousSibling(*node)) {
        LayoutView& child = node->view;
        if (UsesTrailingGuides(AlignmentOf(child, slice)) && !SkipsGuides(child, slice) &&
            RewriteGuides(child.guideLists[slice].trailing, lists.trailing, index, offset, IsItem(child)))
            return true;
        offset = Plus(offset, Plus(child.measuredLength[slice], child.spacingBefore));
    }

    // Reached when no trailing guide changed; otherwise the leading guides wait for the next
    // round.
    std::int32_t current = Lead(container.view, slice);
    index = 0;
    for (LayoutNode* node = LayoutTree::FirstChild(container); node; node = LayoutTree::NextSibling(*node)) {
        LayoutView& child = node->view;
        current = Plus(current, child.spacingBefore);
        if (UsesLeadingGuides(AlignmentOf(child, slice)) && !SkipsGuides(child, slice) &&
            RewriteGuides(child.guideLists[slice].leading, lists.leading, index, current, IsItem(child)))
            return true;
        current = Plus(current, child.measuredLength[slice]);
    }
    return false;
}

// Visits all children even after a change, as no child's offset depends on a sibling's length.
bool PushParallel(LayoutNode& container, int slice)
{
    const LayoutView& view = container.view;
    const GuideLists& lists = view.guideLists[slice];
    bool changed = false;
    for (LayoutNode* node = LayoutTree::FirstChild(container); node; node = LayoutTree::NextSibling(*node)) {
        LayoutView& child = node->view;
        if (SkipsGuides(child, slice))
            continue;
        const Alignment alignment = AlignmentOf(child, slice);
        if (UsesLeadingGuides(alignment)) {
            std::int32_t offset = ParallelLeadingOffset(view, child, slice);
            std::size_t index = 0;
            changed |= RewriteGuides(child.guideLists[slice].leading, lists.leading, index, offset, IsItem(child));
        }
        if (UsesTrailingGuides(alignment)) {
            std::int32_t offset = ParallelTrailingOffset(view, child, slice);
            std::size_t index = 0;
            changed |= RewriteGuides(child.guideLists[slice].trailing, lists.trailing, index, offset, IsItem(child));
        }
    }
    return changed;
}

// Visits child containers before the containers that hold them, so that a merge reads measured
// lengths already brought up to date.
template <class Operation>
void ForEachContainerPostorder(const LayoutTree& tree, Operation&& operation)
{
    tree.ForEachPostorder([&](LayoutNode& node) {
        if (!IsItem(node.view))
            operation(node);
    });
}

} // namespace

// Counts the guides in the children's lists, so child containers must be prepared before this one.
// It also resets this container's entries, discarding an earlier merge.
void PrepareContainerGuides(LayoutNode& container, int slice)
{
    LayoutView& view = container.view;
    const Alignment inherited = view.attributes.slices[slice].childAlignment;
    const bool sequential = IsSequential(view, slice);
    std::size_t leading = 0;
    std::size_t trailing = 0;
    std::size_t index = 0;
    for (LayoutNode* node = LayoutTree::FirstChild(container); node; node = LayoutTree::NextSibling(*node), ++index) {
        LayoutView& child = node->view;
        // A reference, so the resolved alignment is written back and the later merge, push and
        // placement passes see it.
        Alignment& alignment = child.attributes.slices[slice].alignment;
        if (alignment == Alignment::Inherit)
            alignment = inherited;
        // Has to come before CountedGuides, which reads the sizes of the lists filled here.
        if (IsItem(child))
            PublishItemGuides(child, slice);
        const auto [childLeading, childTrailing] = CountedGuides(child, slice);
        // Sequential children each need entries of their own, parallel ones share them: children
        // with 2 and 3 guides need 5 entries in a sequence and 3 side by side.
        if (sequential) {
            leading += childLeading;
            trailing += childTrailing;
            child.spacingBefore = SpacingOf(view.attributes.spacing, index);
        } else {
            leading = std::max(leading, childLeading);
            trailing = std::max(trailing, childTrailing);
        }
    }
    // Zero is the starting floor for RaiseEntries, so a negative offset plus guide leaves the
    // entry at 0.
    view.guideLists[slice].leading.assign(leading, 0);
    view.guideLists[slice].trailing.assign(trailing, 0);
}

// Relies on the children's guides and measured lengths being current, so child containers are
// merged first.
void MergeGuidesUp(LayoutNode& container, int slice)
{
    if (rules::IsSequential(container.view, slice))
        MergeSequential(container, slice);
    else
        MergeParallel(container, slice);
}

bool PushGuidesDown(LayoutNode& container, int slice)
{
    return rules::IsSequential(container.view, slice) ? PushSequential(container, slice)
                                                      : PushParallel(container, slice);
}

// Each round pushes from parents to children, so a rewritten container passes its guides on in the
// same round, then merges from children to parents. The last round that finds nothing to change is
// counted too: an already aligned tree returns 1, and a limit of 0 returns 0 without work. A
// result equal to limit does not tell whether the guides settled.
std::size_t SettleGuides(const LayoutTree& tree, int slice, std::size_t limit)
{
    std::size_t rounds = 0;
    bool changed = true;
    while (changed && rounds < limit) {
        changed = false;
        tree.ForEachPreorder([&](LayoutNode& node) {
            if (!rules::IsItem(node.view))
                changed |= PushGuidesDown(node, slice);
        });
        // Runs even when the push changed nothing, so the lengths always reflect the latest
        // guides.
        ForEachContainerPostorder(tree, [&](LayoutNode& node) { MergeGuidesUp(node, slice); });
        ++rounds;
    }
    return rounds;
}

} // namespace morvane
