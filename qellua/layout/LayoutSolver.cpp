// LayoutSolver: the tree of a dialog's views and the solve that measures, sizes and places them.
#include "qellua/layout/LayoutSolver.h"

#include "qellua/layout/ChildPlacement.h"
#include "qellua/layout/GuideAlignment.h"
#include "qellua/layout/LayoutRules.h"

namespace morvane {

class LayoutSolver::Impl {
public:
    LayoutTree tree;
    std::size_t guideRounds[2] = {0, 0};

    Size Solve(std::int32_t rootCoordinates, std::int32_t width, std::int32_t height, bool measure);

private:
    void MeasureAll();
    void MeasureVerticalAll();
    void SolveSlice(int slice, std::int32_t rootCoordinates, std::int32_t length);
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

} // namespace

LayoutSolver::Size LayoutSolver::Impl::Solve(std::int32_t rootCoordinates, std::int32_t width, std::int32_t height,
                                             bool measure)
{
    LayoutNode* const root = tree.Root();
    if (root == nullptr)
        return {0, 0};
    if (measure)
        MeasureAll();
    else
        tree.ForEachPostorder([](LayoutNode& node) { TakeExtents(node.view, kHorizontal); });
    SolveSlice(kHorizontal, rootCoordinates, width);
    MeasureVerticalAll();
    SolveSlice(kVertical, rootCoordinates, height);
    ApplyAll();
    return {root->view.placement[kHorizontal].length, root->view.placement[kVertical].length};
}

void LayoutSolver::Impl::MeasureAll()
{
    tree.ForEachPostorder([](LayoutNode& node) {
        LayoutView& view = node.view;
        ResetExtents(view.attributes.extents);
        if (view.placeable != nullptr)
            view.placeable->MeasureExtents(view.attributes.extents);
        TakeExtents(view, kHorizontal);
    });
}

void LayoutSolver::Impl::MeasureVerticalAll()
{
    tree.ForEachPostorder([](LayoutNode& node) {
        LayoutView& view = node.view;
        if (auto* twoPass = dynamic_cast<poly_placeable_twopass_interface*>(view.placeable)) {
            Extents measured = view.attributes.extents;
            twoPass->MeasureVertical(measured, view.placement[kHorizontal]);
            view.attributes.extents.slices[kVertical] = std::move(measured.slices[kVertical]);
        }
        TakeExtents(view, kVertical);
    });
}

void LayoutSolver::Impl::SolveSlice(int slice, std::int32_t rootCoordinates, std::int32_t length)
{
    ForEachContainer(false, [slice](LayoutNode& node) { PrepareContainerGuides(node, slice); });
    guideRounds[slice] = AlignGuides(tree, slice, tree.Count() + 1);
    LayoutView& root = tree.Root()->view;
    root.placement[slice].length = length != 0 ? length : root.measuredLength[slice];
    ForEachContainer(true, [slice](LayoutNode& node) { PlaceChildren(node, slice); });
    ForEachContainer(false, [slice](LayoutNode& node) { ComputeOverhang(node, slice); });
    tree.ForEachPreorder([&](LayoutNode& node) { FinishPositions(node, rootCoordinates, slice); });
}

void LayoutSolver::Impl::ApplyAll()
{
    tree.ForEachPreorder([](LayoutNode& node) {
        if (node.view.placeable != nullptr)
            node.view.placeable->ApplyPlacement(node.view.placement[kHorizontal], node.view.placement[kVertical]);
    });
}

LayoutSolver::LayoutSolver() : impl_(std::make_unique<Impl>()) {}

LayoutSolver::~LayoutSolver() = default;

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

LayoutPosition LayoutSolver::Remove(LayoutPosition view)
{
    return view.empty() ? LayoutPosition{} : impl_->tree.Remove(view.node);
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

LayoutSolver::Size LayoutSolver::Resolve(std::int32_t rootCoordinates, std::int32_t width, std::int32_t height)
{
    return impl_->Solve(rootCoordinates, width, height, false);
}

std::size_t LayoutSolver::GuideRounds(int slice) const
{
    return impl_->guideRounds[slice];
}

} // namespace morvane
