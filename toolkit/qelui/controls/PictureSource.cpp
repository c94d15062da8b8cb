// Pictures of picture controls, asked for by state.
#include "toolkit/qelui/controls/PictureSource.h"

#include "toolkit/qelui/controls/UI_ControlView.h"
#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/vellam/Vellam.h"

#include <cmath>

namespace qelui::controls {

// Keeps the picture a supply function last gave for a control's state, and draws a picture centred
// in a rectangle. SetName and SetSupplyFunction only mark the kept picture as out of date:
// GetImage returns the old one until the next Refresh asks again.
void PictureSource::SetName(const std::string& name)
{
    name_ = name;
    asked_ = false;
}

void PictureSource::SetSupplyFunction(const std::shared_ptr<ImageSupplyFunction>& function)
{
    supply_ = function;
    asked_ = false;
}

void PictureSource::Refresh(UI_ControlView* control, uint8_t flags)
{
    if (asked_ && flags == flags_)
        return;
    // Set before the call, so a SetName or SetSupplyFunction made by the function clears it again
    // and the next Refresh asks anew.
    asked_ = true;
    flags_ = flags;
    if (!supply_ || !*supply_) {
        image_.reset();
        return;
    }
    // The copy keeps the function alive while it runs, even if it replaces supply_.
    const std::shared_ptr<ImageSupplyFunction> held = supply_;
    const UI_PictureSupplyMessage message(control, flags);
    (*held)(message);
    image_ = message.GetImage();
    control->UI_Invalidate();
}

int32_t GetIconType()
{
    const vellam::ColorRGBA background = ui::GetColor(ui::kColor_WindowBackground);
    const float brightness = 0.299f * background.red + 0.587f * background.green + 0.114f * background.blue;
    return brightness <= 0.5f ? 1 : 0;
}

void DrawPictureCentred(vellam::Vellam& context, const vellam::ImageInterface& image, const qelcore::geom::RectF& rect,
                        float opacity)
{
    vellam::SurfaceInterface* surface = context.GetSurface();
    if (!surface)
        return;
    const float width = static_cast<float>(image.GetWidth());
    const float height = static_cast<float>(image.GetHeight());
    // Rounded down to whole units: a picture 15 wide in a rectangle 20 wide starts 2 from its
    // left, not 2.5.
    const qelcore::geom::PointF topLeft(std::floor(rect.left + (rect.width - width) / 2),
                                        std::floor(rect.top + (rect.height - height) / 2));
    surface->DrawImage(image, topLeft, opacity);
}

}
