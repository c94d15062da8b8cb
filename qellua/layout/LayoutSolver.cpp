// LayoutSolver: the tree of a dialog's views and the solve that measures, sizes and places them.
#include "qellua/layout/LayoutSolver.h"

#include "qellua/layout/ChildPlacement.h"
#include "qellua/layout/GuideAlignment.h"
#include "qellua/layout/LayoutRules.h"

namespace morvane {

// Solves the horizontal slice completely before the vertical one, because a two-pass view measures
// its height from the width it was given, and hands out placements only when both are done. Within
// a slice, views are measured from the leaves up, guides are settled, lengths and positions are
// worked out, and each pass reads what earlier ones left in the same LayoutView records, so their
// order matters. The public methods forward to Impl, which owns the tree and the iteration counts.
class LayoutSolver::Impl {
public:
    LayoutTree tree;
    std::size_t guideIterations[2] = {0, 0};

    Size Solve(std::int32_t rootCoordinates, std::int32_t width, std::int32_t height, bool measure);

private:
    template <class Measure>
    void SolveSlice(int slice, std::int32_t rootCoordinates, std::int32_t length, Measure&& measure);
    void ApplyAll();

    template <class Operation>
    void ForEachContainer(bool preorder, Operation&& operation)
    {
        const auto visit = [&](LayoutNode& node) {
            if (!rules::IsItem(node.view))
                operation(node);
        };
        if (preorder)
            tree.ForEachPreorder(visit);
        else
            tree.ForEachPostorder(visit);
    }
};

namespace {

// Starts a slice's solve from what the view reported for itself.
void TakeExtents(LayoutView& view, int slice)
{
    const SliceExtents& extents = view.attributes.extents.slices[slice];
    SlicePlacement& placement = view.placement[slice];
    placement.length = extents.length;
    placement.overhang = extents.overhang;
    placement.guides = extents.guides;
    view.measuredLength[slice] = extents.length;
}

// Zeroes what a view reported before it reports again; the guides keep their storage.
void ResetExtents(Extents& extents)
{
    for (SliceExtents& slice : extents.slices) {
        slice.length = 0;
        slice.overhang = slice.frame = slice.inset = {0, 0};
        slice.guides.clear();
    }
}

// The placeable reports both slices here, but only the horizontal one is taken; the vertical one
// waits in the attributes for MeasureVertically. A view without a placeable measures zero,
// whatever extents it was added with.
void MeasureView(LayoutView& view)
{
    ResetExtents(view.attributes.extents);
    if (view.placeable != nullptr)
        view.placeable->MeasureExtents(view.attributes.extents);
    TakeExtents(view, kHorizontal);
}

// A two-pass placeable measures its vertical slice again with the width it was given.
void MeasureVertically(LayoutView& view)
{
    // The cast of a null placeable gives null, so such a view goes straight to TakeExtents.
    if (auto* twoPass = dynamic_cast<poly_placeable_twopass_interface*>(view.placeable)) {
        // Measuring into a copy keeps the stored horizontal extents as they were, whatever the
        // placeable writes there.
        Extents measured = view.attributes.extents;
        twoPass->MeasureVertical(measured, view.placement[kHorizontal]);
        view.attributes.extents.slices[kVertical] = std::move(measured.slices[kVertical]);
    }
    TakeExtents(view, kVertical);
}

} // namespace

LayoutSolver::Size LayoutSolver::Impl::Solve(std::int32_t rootCoordinates, std::int32_t width, std::int32_t height,
                                             bool measure)
{
    LayoutNode* const root = tree.Root();
    // Also taken when every top-level view is hidden, since Root() skips those.
    if (root == nullptr)
        return {0, 0};
    if (measure)
        SolveSlice(kHorizontal, rootCoordinates, width, MeasureView);
    else
        SolveSlice(kHorizontal, rootCoordinates, width, [](LayoutView& view) { TakeExtents(view, kHorizontal); });
    // Resolve comes through here too, so two-pass views measure their height again for a width
    // that may have changed, while others reuse their stored extents.
    SolveSlice(kVertical, rootCoordinates, height, MeasureVertically);
    ApplyAll();
    return {root->view.placement[kHorizontal].length, root->view.placement[kVertical].length};
}

// One post-order walk measures each view and then, its children being done, prepares its guides and merges them up.
template <class Measure>
void LayoutSolver::Impl::SolveSlice(int slice, std::int32_t rootCoordinates, std::int32_t length, Measure&& measure)
{
    tree.ForEachPostorder([&](LayoutNode& node) {
        measure(node.view);
        if (!rules::IsItem(node.view)) {
            PrepareContainerGuides(node, slice);
            MergeGuidesUp(node, slice);
        }
    });
    guideIterations[slice] = SettleGuides(tree, slice, tree.Count() + 1);
    LayoutView& root = tree.Root()->view;
    // Must precede the top-down pass, which starts at the root. With width 0 and height 300 the
    // root keeps its measured width and becomes 300 high. Later top-level views are walked as
    // well, but get no length here.
    root.placement[slice].length = length != 0 ? length : root.measuredLength[slice];
    ForEachContainer(true, [slice](LayoutNode& node) { PlaceChildren(node, slice); });
    ForEachContainer(false, [slice](LayoutNode& node) { ComputeOverhang(node, slice); });
    tree.ForEachPreorder([&](LayoutNode& node) { FinishPositions(node, rootCoordinates, slice); });
}

void LayoutSolver::Impl::ApplyAll()
{
    // Hidden views are not told anything, as the walk skips them.
    tree.ForEachPreorder([](LayoutNode& node) {
        if (node.view.placeable != nullptr)
            node.view.placeable->ApplyPlacement(node.view.placement[kHorizontal], node.view.placement[kVertical]);
    });
}

LayoutSolver::LayoutSolver() : impl_(std::make_unique<Impl>()) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
LayoutSolver::~LayoutSolver() = default;

// The placeable is only stored here and first called by a solve, so it must outlive the view's
// last solve.
LayoutPosition LayoutSolver::AddView(LayoutPosition parent, const LayoutAttributes& attributes, bool container,
                                     poly_placeable_interface* placeable, bool asFirst)
{
    LayoutView view;
    view.placeable = placeable;
    view.attributes = attributes;
    if (!container)
        view.attributes.placement = Placement::Item;
    return {impl_->tree.Insert(parent.node, std::move(view), asFirst), Edge::Opening};
}

void LayoutSolver::Show(LayoutPosition view, bool visible)
{
    if (!view.empty())
        view.node->view.visible = visible;
}

// Only the node counts: a closing-edge position removes its view too, unlike in the range form
// below.
LayoutPosition LayoutSolver::Remove(LayoutPosition view)
{
    return view.empty() ? LayoutPosition{} : impl_->tree.Remove(view.node);
}

LayoutPosition LayoutSolver::Remove(LayoutPosition first, LayoutPosition end)
{
    return impl_->tree.Remove(first, end);
}

void LayoutSolver::Clear()
{
    impl_->tree.Clear();
}

std::size_t LayoutSolver::Count() const
{
    return impl_->tree.Count();
}

LayoutSolver::Size LayoutSolver::Solve(std::int32_t rootCoordinates, std::int32_t width, std::int32_t height)
{
    return impl_->Solve(rootCoordinates, width, height, true);
}

// A view added since the last Solve starts from the extents in its attributes, as nothing has
// measured it yet.
LayoutSolver::Size LayoutSolver::Resolve(std::int32_t rootCoordinates, std::int32_t width, std::int32_t height)
{
    return impl_->Solve(rootCoordinates, width, height, false);
}

std::size_t LayoutSolver::GuideIterations(int slice) const
{
    return impl_->guideIterations[slice];
}

} // namespace morvane
