// The view on the screen that shows a track view: its bounds, and the repaint of a part of its data.
#pragma once

#include "toolkit/qelcore/geom/Geometry.h"

namespace kirn::trackview {

class PlatformView {
public:
    virtual ~PlatformView();

    // The view's bounds in its own coordinates, onto which the data area is mapped.
    virtual qelcore::geom::RectF GetViewBounds() const = 0;
};

}
