// Lengths and positions of every view in one slice, once its container's guides have settled.
#pragma once

#include "qellua/layout/LayoutTree.h"

#include <cstdint>

namespace morvane {

// Gives the container's children their lengths and positions relative to it; throws std::logic_error when a
// trailing-aligned child is followed by another in a sequential slice.
void PlaceChildren(LayoutNode& container, int slice);
// How far the container's children reach outside it, raising its own overhang.
void ComputeOverhang(LayoutNode& container, int slice);
// Publishes the view's placement guides and moves its children's positions into the frame of the root, or of
// the view itself when it has its own coordinates and rootCoordinates is 0.
void FinishPositions(LayoutNode& view, std::int32_t rootCoordinates, int slice);

} // namespace morvane
