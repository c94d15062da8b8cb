// Buttons: pressing, clicking by mouse or key, the value and the painted look.
#include "toolkit/qelui/controls/UI_Button.h"

#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/utils/DrawUtils.h"
#include "toolkit/qelui/vellam/Vellam.h"

#include <algorithm>

namespace qelui::controls {

using qelcore::geom::PointF;
using qelcore::geom::RectF;

namespace {

// Between the border and the ring of the keys.
constexpr float kFocusRingGap = 1;

}

// Turns mouse and key input into clicks, clicks into a new value or a message, and paints the
// result. A left press begins an interactive change, moves show whether the mouse is still inside,
// and the release clicks and finishes or cancels it. Space runs the same steps at once through
// SimulateClick. The value and the pressed state are separate, but either one gives the button its
// pressed fill.
UI_Button::UI_Button() = default;

UI_Button::~UI_Button() = default;

void UI_Button::SetValue(int32_t value)
{
    if (value_ == value)
        return;
    const HoldWhileCalling held(this);
    value_ = value;
    ClearValueUnknown();
    StateChanged();
    UI_Invalidate();
    // Sent last, so that a listener that reads the button finds the new value.
    SendControlValueChangeMessage();
}

void UI_Button::SetFlag(Flag flag, bool on)
{
    // The operators work in int, so the result is cast back to 16 bits. Clearing kSpringLoaded
    // from the initial flags, 128 + 512 = 640, leaves 128.
    flags_ = on ? static_cast<uint16_t>(flags_ | flag) : static_cast<uint16_t>(flags_ & ~flag);
    UI_Invalidate();
}

void UI_Button::SetPressed(bool pressed)
{
    if (pressed_ == pressed)
        return;
    pressed_ = pressed;
    StateChanged();
    UI_Invalidate();
}

void UI_Button::SetOver(bool over)
{
    // Returning when nothing changes keeps the filter below added once when the mouse comes and
    // removed once when it goes.
    if (over_ == over)
        return;
    over_ = over;
    // While over, the button watches every mouse event for the one that finds the mouse elsewhere.
    if (over)
        ui::UI_NodeManager::Get()->AddMouseEventFilterNode(this);
    else
        ui::UI_NodeManager::Get()->RemoveMouseEventFilterNode(this);
    StateChanged();
    UI_Invalidate();
}

bool UI_Button::UI_FilterMouseEvent(ui::UI_Node* target, ui::MouseEvent& event)
{
    if (over_ && !UI_IsMouseOver(true)) {
        const HoldWhileCalling held(this);
        SetOver(false);
    }
    return false;
}

// A spring-loaded button sends the message with its value unchanged. A toggling one goes from 1 to
// 0 and from any other value to 1, so a mixed 2 becomes 1.
void UI_Button::Clicked()
{
    if (HasFlag(kSpringLoaded))
        SendControlValueChangeMessage();
    else
        SetValue(value_ == 1 ? 0 : 1);
}

void UI_Button::SimulateClick()
{
    const HoldWhileCalling held(this);
    BeginInteractiveChange();
    Clicked();
    // A click that ran its own steps has ended them.
    if (IsChangingInteractively())
        FinishInteractiveChange();
}

bool UI_Button::UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event)
{
    if (UI_InteractiveControlView::UI_DoMouseEvent(target, event))
        return true;
    const HoldWhileCalling held(this);
    // Compared with the local rectangle, so the event's position has to be in the button's own
    // coordinates.
    const bool inside = UI_GetLocalRectF().Contains(event.GetPosition());
    switch (event.GetAction()) {
    case ui::kMouseAction_Down:
        if (event.GetButton() != ui::kMouseButton_Left)
            return false;
        SetPressed(true);
        BeginInteractiveChange();
        // The value changes here, between the begin and finish steps; the release then only
        // finishes and does not click again.
        if (HasFlag(kNotifyOnDown))
            Clicked();
        return true;
    case ui::kMouseAction_Move:
        SetOver(inside);
        // Dragging out lifts the button and dragging back presses it again; the change stays open
        // both ways, and the release decides.
        if (IsChangingInteractively())
            SetPressed(inside);
        return IsChangingInteractively();
    case ui::kMouseAction_Up:
        if (!IsChangingInteractively())
            return false;
        // A change told at the press stands; otherwise only a release over the button clicks it.
        if (!HasFlag(kNotifyOnDown) && !inside) {
            // Lifted before the cancel is told, so listeners find the button no longer pressed.
            SetPressed(false);
            CancelInteractiveChange();
            return true;
        }
        // Clicked while still pressed, so that a toggling button shows no state between the two.
        if (!HasFlag(kNotifyOnDown))
            Clicked();
        SetPressed(false);
        if (IsChangingInteractively())
            FinishInteractiveChange();
        return true;
    default:
        return false;
    }
}

bool UI_Button::UI_DoKeyboardEvent(ui::UI_Node* target, const ui::KeyboardEvent& event)
{
    if (UI_InteractiveControlView::UI_DoKeyboardEvent(target, event))
        return true;
    // Only Space without modifier keys, aimed at this button itself and not at a child, counts as
    // a click.
    if (target != this || event.GetAction() != ui::kKeyboardAction_Down || event.GetModKey() != ui::kModKey_None ||
        !event.IsKey(ui::kKey_Space))
        return false;
    SimulateClick();
    return true;
}

// Goes from the node's window to its focus window and on to that window's focus node. A missing
// window at either step gives null, and so does a focus node that is no push button: with the keys
// in a checkbox, the default button still stands for Enter.
UI_Button* UI_Button::GetFocusedPushButton(const ui::UI_Node& node)
{
    ui::OS_Window* window = node.UI_GetWindow();
    window = window ? window->GetFocusWindow() : nullptr;
    auto* button = window ? dynamic_cast<UI_Button*>(window->GetFocusNode()) : nullptr;
    return button && button->IsPushButton() ? button : nullptr;
}

void UI_Button::UI_FocusChanged(bool gained, ui::FocusChangeReason reason)
{
    UI_InteractiveControlView::UI_FocusChanged(gained, reason);
    // The window's default button shows whether Enter stands for it.
    if (IsSpringLoaded())
        if (ui::OS_Window* window = UI_GetWindow())
            window->UI_Invalidate();
}

void UI_Button::UI_Draw(vellam::Vellam& context)
{
    const RectF bounds = UI_GetLocalRectF();
    // kContainerAlways wins over both other flags. Without a container the button is still filled
    // while pressed or at value 1.
    const bool container = HasFlag(kContainerAlways) || (!HasFlag(kContainerNever) && !HasFlag(kChromeless));
    const bool on = pressed_ || value_ == 1;
    if (container || on)
        utils::DrawRoundedFill(context, bounds,
                               ui::GetColor(on ? ui::kColor_ControlFillPressed : ui::kColor_ControlFill),
                               cornerRadius_, ui::kCorner_All);
    // The border follows the container, not the fill: a chromeless button that is pressed gets a
    // fill but no border, unless kBorderAlways is set. That flag also wins over kBorderNever.
    if (HasFlag(kBorderAlways) || (container && !HasFlag(kBorderNever))) {
        const UI_Button* focused = HasFlag(kDefault) ? GetFocusedPushButton(*this) : nullptr;
        const bool standsForEnter = HasFlag(kDefault) && (!focused || focused == this);
        utils::DrawOutline(context, bounds,
                           ui::GetColor(standsForEnter ? ui::kColor_FocusRing : ui::kColor_ControlBorder),
                           cornerRadius_, ui::kCorner_All, strokes_.first);
    }
    if (UI_HasKeyboardFocus() && !GetSuppressFocusDrawing()) {
        // With the initial strokes of 1 and radius of 3 the inset is 2: the ring is 4 narrower and
        // lower than the button and has a radius of 1. The radius stops at 0 when the inset is
        // larger than the corner.
        const float inset = strokes_.first + kFocusRingGap;
        utils::DrawOutline(context, RectF(bounds.left + inset, bounds.top + inset, bounds.width - 2 * inset,
                                          bounds.height - 2 * inset),
                           ui::GetColor(ui::kColor_FocusRing), std::max(cornerRadius_ - inset, 0.0f),
                           ui::kCorner_All, strokes_.second);
    }
    // The offset moves the content without shrinking it, so shifted content can reach past the
    // button's edge.
    DrawContent(context, RectF(bounds.left + contentOffset_.x, bounds.top + contentOffset_.y, bounds.width,
                               bounds.height));
    UI_InteractiveControlView::UI_Draw(context);
}

UI_TextButton::UI_TextButton() { SetTextAlignment(vellam::kTextAlignment_Center); }

UI_TextButton::~UI_TextButton() = default;

RectF UI_TextButton::GetLabelTextRect() const
{
    const RectF bounds = UI_GetLocalRectF();
    // Leaves 4 free at each side besides the indent: a button 100 wide with an indent of 10 has
    // its label from 14 to 96.
    return {bounds.left + indent_ + 4, bounds.top, bounds.width - indent_ - 8, bounds.height};
}

void UI_TextButton::DrawContent(vellam::Vellam& context, const RectF& bounds)
{
    const RectF label = GetLabelTextRect();
    // Only the origin of bounds is used; it carries the content offset, and the size comes from
    // the label's own rectangle.
    DrawLabel(context, RectF(label.left + bounds.left, label.top + bounds.top, label.width, label.height),
              UI_IsEnabledInTree());
}

ui::PointF UI_TextButton::UI_GetRecommendedSize(vellam::Vellam& context)
{
    vellam::SupplierInterface* supplier = context.GetSupplier();
    if (!supplier)
        return UI_Button::UI_GetRecommendedSize(context);
    const vellam::FontP font = LabelFont(*supplier);
    // Text 50 wide without indent asks for 66, of which GetLabelTextRect takes off 8, so the text
    // has 8 to spare.
    return {font->MeasureString(GetLabelText()) + indent_ + 16, font->GetAscent() + font->GetDescent() + 8};
}

}
