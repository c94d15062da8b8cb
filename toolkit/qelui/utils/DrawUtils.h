// Outlines and fills of rectangles with rounded corners.
#pragma once

#include "toolkit/qelui/vellam/Vellam.h"

namespace qelui::utils {

// The outline lies inside the rectangle; corners named by the flags (ui::CornerFlags) are rounded.
void DrawOutline(vellam::Vellam& context, const qelcore::geom::RectF& rect, const vellam::ColorRGBA& colour,
                 float radius, uint8_t corners, float lineWidth);
void DrawRoundedFill(vellam::Vellam& context, const qelcore::geom::RectF& rect, const vellam::ColorRGBA& colour,
                     float radius, uint8_t corners);

}
