// What the layout solver asks of the object behind each view.
#pragma once

#include "qellua/layout/LayoutTypes.h"

namespace morvane {

class poly_placeable_interface {
public:
    virtual ~poly_placeable_interface() = default;

    // Fills both slices of the view's natural extents.
    virtual void MeasureExtents(Extents& extents) = 0;
    // Receives the view's solved geometry.
    virtual void ApplyPlacement(const SlicePlacement& horizontal, const SlicePlacement& vertical) = 0;
};

// A placeable whose vertical extents depend on the width it was given (wrapped text, say).
class poly_placeable_twopass_interface : public poly_placeable_interface {
public:
    // extents holds the last measure; only its vertical slice is taken back.
    virtual void MeasureVertical(Extents& extents, const SlicePlacement& horizontal) = 0;
};

} // namespace morvane
