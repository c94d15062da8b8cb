// Static images drawn at their top left, and dividers.
#include "toolkit/qelui/controls/UI_StaticImage.h"

#include "toolkit/qelui/controls/ControlLook.h"
#include "toolkit/qelui/vellam/Vellam.h"

#include <algorithm>
#include <cmath>

namespace qelui::controls {

using qelcore::geom::RectF;

// Draws a picture from a name or a supply function, and divider lines; neither control wants the
// keyboard focus. Setting the source refreshes the picture at once, and each draw refreshes it
// again, so that the request follows the present enabled state.
UI_StaticImage::UI_StaticImage() { UI_SetWantsKeyboardFocus(false); }

UI_StaticImage::~UI_StaticImage() = default;

void UI_StaticImage::Refresh()
{
    const HoldWhileCalling held(this);
    picture_.Refresh(this, UI_IsEnabledInTree() ? 0 : kPictureSupply_Disabled);
}

void UI_StaticImage::SetImageName(const std::string& name)
{
    picture_.SetName(name);
    Refresh();
}

void UI_StaticImage::SetImageSupplyFunction(const std::shared_ptr<ImageSupplyFunction>& function)
{
    picture_.SetSupplyFunction(function);
    Refresh();
}

void UI_StaticImage::SetAlpha(float alpha)
{
    // NaN would pass through std::clamp and reach DrawImage as the alpha.
    if (std::isnan(alpha))
        return;
    alpha_ = std::clamp(alpha, 0.0f, 1.0f);
    UI_Invalidate();
}

void UI_StaticImage::UI_Draw(vellam::Vellam& context)
{
    Refresh();
    if (const vellam::ImageP& image = picture_.GetImage(); image && context.GetSurface())
        context.GetSurface()->DrawImage(*image, ui::PointF(0, 0), alpha_);
    UI_ControlView::UI_Draw(context);
}

UI_Divider::UI_Divider() { UI_SetWantsKeyboardFocus(false); }

UI_Divider::~UI_Divider() = default;

void UI_Divider::UI_Draw(vellam::Vellam& context)
{
    const RectF bounds = UI_GetLocalRectF();
    // The flag is true for a line that runs vertically: 2 wide and 40 high sets it, while a square
    // counts as horizontal.
    look::Line(context, bounds, bounds.height > bounds.width);
    UI_ControlView::UI_Draw(context);
}

}
