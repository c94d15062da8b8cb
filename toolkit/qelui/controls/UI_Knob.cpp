// Knobs: the angle of the pointer to the value and back, drags and their cancel.
#include "toolkit/qelui/controls/UI_Knob.h"

#include "toolkit/qelui/controls/ControlLook.h"

#include <algorithm>
#include <cmath>

namespace qelui::controls {

namespace {

// Degrees anticlockwise from the right: the minimum's direction and the sweep to the maximum.
constexpr double kMinimumAngle = 240;
constexpr double kSweep = 300;
constexpr double kPi = 3.14159265358979323846;

}

// Maps a pointer position to a value on a 300-degree dial and draws the value back as a fraction
// of that sweep. SetValue and both bound setters go through SetDraggedValue, which clamps, skips
// unchanged values and tells the listeners.
UI_AnglePicker::~UI_AnglePicker() = default;

UI_Knob::UI_Knob() = default;

UI_Knob::~UI_Knob() = default;

bool UI_Knob::SetDraggedValue(double value)
{
    if (std::isnan(value))
        return false;
    // std::clamp is undefined when the lower bound exceeds the upper, so an empty or reversed
    // range gives the minimum.
    value = minimum_ < maximum_ ? std::clamp(value, minimum_, maximum_) : minimum_;
    if (value == value_)
        return false;
    value_ = value;
    TellValueChanged();
    return true;
}

void UI_Knob::SetValue(double value) { SetDraggedValue(value); }

void UI_Knob::SetMinValue(double minimum)
{
    if (std::isnan(minimum))
        return;
    minimum_ = minimum;
    // The maximum is not moved here; if it is not above the new minimum, the value becomes that
    // minimum at once.
    SetValue(value_);
}

void UI_Knob::SetMaxValue(double maximum)
{
    if (std::isnan(maximum))
        return;
    maximum_ = maximum;
    SetValue(value_);
}

double UI_Knob::Fraction() const
{
    const double range = maximum_ - minimum_;
    return range > 0 ? std::clamp((value_ - minimum_) / range, 0.0, 1.0) : 0;
}

double UI_Knob::ValueAt(const ui::PointF& point) const
{
    if (!(minimum_ < maximum_))
        return minimum_;
    const ui::RectF bounds = UI_GetLocalRectF();
    const double dx = point.x - bounds.width / 2;
    // Flipped because y grows downwards while the angles run anticlockwise.
    const double dy = bounds.height / 2 - point.y;
    const double angle = std::atan2(dy, dx) * 180 / kPi;
    // Turns the angle into clockwise degrees from the minimum. Straight up is 90, so 870 modulo
    // 360 gives 150, half the sweep; straight right gives 240, a fraction of 0.8.
    const double turned = std::fmod(kMinimumAngle - angle + 720, 360);
    // Below the knob, between the ends, the pointer snaps to the nearer one.
    const double fraction = turned <= kSweep ? turned / kSweep : turned < (360 + kSweep) / 2 ? 1 : 0;
    return minimum_ + fraction * (maximum_ - minimum_);
}

bool UI_Knob::UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event)
{
    // A press starts a drag only if the base class has not used the event.
    return UI_AnglePicker::UI_DoMouseEvent(target, event) || PressStartsDrag(event);
}

void UI_Knob::UI_Draw(vellam::Vellam& context)
{
    look::State state;
    state.enabled = UI_IsEnabledInTree();
    state.pressed = IsChangingInteractively();
    state.focus = UI_HasKeyboardFocus() && !GetSuppressFocusDrawing();
    look::Dial(context, UI_GetLocalRectF(), Fraction(), state);
    UI_AnglePicker::UI_Draw(context);
}

}
