// Sliders: the value from the pointer's place along the slider, drags and their cancel.
#include "toolkit/qelui/controls/UI_Slider.h"

#include "toolkit/qelui/controls/ControlLook.h"

#include <algorithm>
#include <cmath>

namespace qelui::controls {

namespace {

// Turns a pointer position or a scroll step into one number held within the extent. SetValue,
// MoveValueBy and drags all end in SetDraggedValue, which clamps, compares, stores and tells. A
// mouse event the base class leaves unhandled goes on to PressStartsDrag. Drawing runs the other
// way, from the value back to a fraction of the extent.
constexpr float kEndInset = 5;

}

UI_Slider::UI_Slider(int32_t direction, bool flag) : direction_(direction), flag_(flag) {}

UI_Slider::~UI_Slider() = default;

bool UI_Slider::SetDraggedValue(double value)
{
    // std::clamp passes NaN through and NaN differs from every value, so without this test it
    // would be stored.
    if (std::isnan(value))
        return false;
    value = std::clamp(value, extent_.first, extent_.second);
    if (value == value_)
        return false;
    value_ = value;
    TellValueChanged();
    return true;
}

void UI_Slider::SetValue(double value) { SetDraggedValue(value); }

bool UI_Slider::MoveValueBy(double delta) { return SetDraggedValue(value_ + delta); }

double UI_Slider::ValueAt(const ui::PointF& point) const
{
    const ui::RectF bounds = UI_GetLocalRectF();
    const float length = IsVertical() ? bounds.height : bounds.width;
    const float along = IsVertical() ? bounds.height - point.y : point.x;
    if (!(length > 2 * kEndInset))
        return extent_.first;
    // With a width of 110 and x at 30, (30 - 5) / 100 gives 0.25; points within the insets clamp
    // to an end.
    const double fraction = std::clamp(static_cast<double>(along - kEndInset) / (length - 2 * kEndInset), 0.0, 1.0);
    return extent_.first + fraction * (extent_.second - extent_.first);
}

bool UI_Slider::UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event)
{
    return UI_SliderT::UI_DoMouseEvent(target, event) || PressStartsDrag(event);
}

void UI_Slider::UI_Draw(vellam::Vellam& context)
{
    const double extent = extent_.second - extent_.first;
    const double fraction = extent > 0 ? (value_ - extent_.first) / extent : 0;
    look::State state;
    state.enabled = UI_IsEnabledInTree();
    state.pressed = IsChangingInteractively();
    state.focus = UI_HasKeyboardFocus() && !GetSuppressFocusDrawing();
    look::Slider(context, UI_GetLocalRectF(), IsVertical(), fraction, state);
    UI_SliderT::UI_Draw(context);
}

}
