// LayoutSolver: the tree of a dialog's views and the solve that measures, sizes and places them.
#pragma once

#include "qellua/layout/LayoutTree.h"
#include "qellua/layout/Placeable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace morvane {

class LayoutSolver {
public:
    using Size = std::pair<std::int32_t, std::int32_t>; // width, height

    LayoutSolver();
    ~LayoutSolver();
    // One solver owns its tree: copies would release it twice.
    LayoutSolver(const LayoutSolver&) = delete;
    LayoutSolver& operator=(const LayoutSolver&) = delete;

    // Adds a view as the last (or, with asFirst, the first) child of parent; an empty parent is the top level.
    // A view that is no container is an Item whatever its attributes say. The placeable is not owned.
    LayoutPosition AddView(LayoutPosition parent, const LayoutAttributes& attributes, bool container,
                           poly_placeable_interface* placeable, bool asFirst = false);
    // A hidden view and its subtree take no part in solving.
    void Show(LayoutPosition view, bool visible);
    // Removes the view with its subtree; returns the position after them.
    LayoutPosition Remove(LayoutPosition view);
    // Removes the sibling views from first up to end (not included) with their subtrees; returns the position
    // after them. The range ends at the last sibling when end is none of first's later siblings.
    LayoutPosition Remove(LayoutPosition first, LayoutPosition end);
    void Clear();
    std::size_t Count() const;

    // Measures every view, solves the horizontal and then the vertical slice and applies the placements.
    // A length of 0 asks for what the root needs; rootCoordinates 0 keeps the children of views with their own
    // coordinates relative to them. Returns the root's size, (0, 0) for an empty tree.
    Size Solve(std::int32_t rootCoordinates, std::int32_t width, std::int32_t height);
    // Solves again from the extents of the last measure.
    Size Resolve(std::int32_t rootCoordinates, std::int32_t width, std::int32_t height);

    // Rounds of guide alignment the last solve ran, per slice.
    std::size_t GuideIterations(int slice) const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace morvane
