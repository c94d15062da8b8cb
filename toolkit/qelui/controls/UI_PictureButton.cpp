// Picture buttons: the picture drawn over the button, alone or before the label.
#include "toolkit/qelui/controls/UI_PictureButton.h"

#include "toolkit/qelui/vellam/Vellam.h"

#include <algorithm>

namespace qelui::controls {

using qelcore::geom::RectF;

namespace {

// SupplyFlagsOf turns a button's state into flags, and the base template refreshes the picture
// with them whenever the state changes and before drawing. The classes here only place the result:
// one centres it over the button, the other puts it where the label would start and moves the
// label to the right.
constexpr float kPictureGap = 4;

}

uint8_t SupplyFlagsOf(const UI_Button& button)
{
    uint8_t flags = 0;
    // A button whose value is 1 counts as on even when not pressed. The flags combine, so a
    // pressed button under the mouse has both.
    if (button.IsPressed() || button.GetValue() == 1)
        flags |= kPictureSupply_On;
    if (button.IsMouseOver())
        flags |= kPictureSupply_Over;
    if (!button.UI_IsEnabledInTree())
        flags |= kPictureSupply_Disabled;
    return flags;
}

UI_PictureButton::UI_PictureButton() = default;

UI_PictureButton::~UI_PictureButton() = default;

void UI_PictureButton::DrawContent(vellam::Vellam& context, const RectF& bounds)
{
    if (const vellam::ImageP& image = GetPicture())
        DrawPictureCentred(context, *image, bounds, 1);
}

UI_PictureTextButton::UI_PictureTextButton() { SetTextAlignment(vellam::kTextAlignment_Left); }

UI_PictureTextButton::~UI_PictureTextButton() = default;

float UI_PictureTextButton::PictureWidth() const
{
    const vellam::ImageP& image = GetPicture();
    // The gap counts only with a picture; without one the button measures and places its label as
    // a plain text button.
    return image ? static_cast<float>(image->GetWidth()) + kPictureGap : 0;
}

RectF UI_PictureTextButton::GetLabelTextRect() const
{
    const RectF label = UI_TextButton::GetLabelTextRect();
    const float picture = PictureWidth();
    // A picture 16 wide takes 20 with the gap, so a label at 6 with width 80 becomes one at 26
    // with width 60.
    return {label.left + picture, label.top, label.width - picture, label.height};
}

ui::PointF UI_PictureTextButton::UI_GetRecommendedSize(vellam::Vellam& context)
{
    ui::PointF size = UI_TextButton::UI_GetRecommendedSize(context);
    size.x += PictureWidth();
    if (const vellam::ImageP& image = GetPicture())
        size.y = std::max(size.y, static_cast<float>(image->GetHeight()) + 4);
    return size;
}

void UI_PictureTextButton::DrawContent(vellam::Vellam& context, const RectF& bounds)
{
    if (const vellam::ImageP& image = GetPicture()) {
        // The base class's rectangle on purpose: this class's own is already moved past the
        // picture.
        const RectF label = UI_TextButton::GetLabelTextRect();
        const RectF slot(bounds.left + label.left, bounds.top, static_cast<float>(image->GetWidth()), bounds.height);
        DrawPictureCentred(context, *image, slot, 1);
    }
    UI_TextButton::DrawContent(context, bounds);
}

}
