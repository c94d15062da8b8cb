// Checkboxes, radio buttons and their groups, disclosure triangles.
#include "toolkit/qelui/controls/UI_Checkbox.h"

#include "toolkit/qelui/controls/ControlLook.h"
#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/vellam/Vellam.h"

#include <algorithm>
#include <cmath>

namespace qelui::controls {

using qelcore::geom::RectF;

namespace {

// Paints buttons as a mark beside a label and keeps one radio button of a group on. Pressing and
// clicking come from UI_Button, while the painting here replaces its fill, border and ring. A
// radio button that changes reports to its parent group, which turns the others off; each of those
// reports back in turn. The group keeps no selection of its own but finds it among its children,
// and told_ holds only the value last told.
constexpr float kMarkGap = 4;
constexpr float kTriangleSize = 12;

look::State lookOf(const UI_Button& button)
{
    look::State state;
    state.enabled = button.UI_IsEnabledInTree();
    state.pressed = button.IsPressed();
    // True for 1 alone; a checkbox passes its value to CheckIndicator as well, so that a mixed 2
    // can be told from clear.
    state.on = button.GetValue() == 1;
    state.over = button.IsMouseOver();
    state.focus = button.UI_HasKeyboardFocus() && !button.GetSuppressFocusDrawing();
    return state;
}

}

MarkedButton::~MarkedButton() = default;

RectF MarkedButton::MarkRect() const
{
    const RectF bounds = UI_GetLocalRectF();
    // Rounded down to a whole unit: a mark of 14 in a height of 19 starts at 2, not 2.5.
    return {0, std::floor((bounds.height - markSize_) / 2), markSize_, markSize_};
}

RectF MarkedButton::GetLabelTextRect() const
{
    const RectF bounds = UI_GetLocalRectF();
    const float left = markSize_ + kMarkGap;
    // A button narrower than the mark and its gap gets a label of width 0, not a negative one.
    return {left, 0, std::max(bounds.width - left, 0.0f), bounds.height};
}

ui::PointF MarkedButton::UI_GetRecommendedSize(vellam::Vellam& context)
{
    vellam::SupplierInterface* supplier = context.GetSupplier();
    if (!supplier)
        return UI_Button::UI_GetRecommendedSize(context);
    const vellam::FontP font = supplier->NewFont(ui::GetFontName(GetFontSizeId()), 0, GetFontSize());
    // Without text the gap goes too, so a bare checkbox asks for a width of just 14.
    const float text = GetLabelText().empty() ? 0 : kMarkGap + font->MeasureString(GetLabelText());
    return {markSize_ + text, std::max(markSize_, font->GetAscent() + font->GetDescent())};
}

void MarkedButton::UI_Draw(vellam::Vellam& context)
{
    DrawMark(context, MarkRect());
    DrawLabel(context, GetLabelTextRect(), UI_IsEnabledInTree());
    // Calls past UI_Button's drawing, which would paint a filled, bordered button over the mark
    // and label. The focus reaches the mark through lookOf instead.
    UI_InteractiveControlView::UI_Draw(context);
}

// Not spring-loaded, so a click changes the value, and IsPushButton is false, which leaves Enter
// to the default button.
UI_Checkbox::UI_Checkbox() : MarkedButton(kCheckSize) { SetSpringLoaded(false); }

UI_Checkbox::~UI_Checkbox() = default;

void UI_Checkbox::DrawMark(vellam::Vellam& context, const RectF& rect)
{
    look::CheckIndicator(context, rect, lookOf(*this), GetValue());
}

UI_RadioButton::UI_RadioButton() : MarkedButton(UI_Checkbox::kCheckSize) { SetSpringLoaded(false); }

UI_RadioButton::~UI_RadioButton() = default;

void UI_RadioButton::SetValue(int32_t value)
{
    if (value == GetValue())
        return;
    const HoldWhileCalling held(this);
    UI_Button::SetValue(value);
    // The parent is looked up after the button's own listeners have run, as they may have moved it
    // out of the group.
    if (auto* group = dynamic_cast<UI_RadioGroup*>(UI_GetParentNode()))
        group->RadioButtonChanged(this);
}

void UI_RadioButton::DrawMark(vellam::Vellam& context, const RectF& rect)
{
    look::RadioIndicator(context, rect, lookOf(*this));
}

UI_RadioGroup::UI_RadioGroup() { UI_SetWantsKeyboardFocus(false); }

UI_RadioGroup::~UI_RadioGroup() = default;

int32_t UI_RadioGroup::CountRadioButtons() const
{
    return static_cast<int32_t>(std::count_if(ChildBegin(), ChildEnd(), [](const ui::UI_NodeP& child) {
        return dynamic_cast<UI_RadioButton*>(child.get()) != nullptr;
    }));
}

UI_RadioButton* UI_RadioGroup::GetRadioButton(int32_t index) const
{
    if (index < 0)
        return nullptr;
    for (auto child = ChildBegin(); child != ChildEnd(); ++child) {
        // The index counts down only at radio buttons, so other children take no position: with a
        // radio button, a label and a radio button, index 1 finds the last.
        if (auto* radio = dynamic_cast<UI_RadioButton*>(child->get()); radio && index-- == 0)
            return radio;
    }
    return nullptr;
}

int32_t UI_RadioGroup::GetValue() const
{
    int32_t index = 0;
    for (auto child = ChildBegin(); child != ChildEnd(); ++child) {
        if (auto* radio = dynamic_cast<UI_RadioButton*>(child->get())) {
            if (radio->GetValue() == 1)
                return index;
            ++index;
        }
    }
    return -1;
}

// With none on, GetValue gives -1, for which GetRadioButton returns null.
UI_RadioButton* UI_RadioGroup::GetSelectedRadioButton() const { return GetRadioButton(GetValue()); }

void UI_RadioGroup::SetValue(int32_t index)
{
    if (UI_RadioButton* radio = GetRadioButton(index))
        radio->SetValue(1);
}

// Turning a button off calls this method again from within the loop. With the first of two on and
// told_ at 0, turning on the second turns off the first; that inner call finds value 1, stores it
// and tells the listeners. The outer call then finds told_ already at 1 and returns, so the change
// is told once.
void UI_RadioGroup::RadioButtonChanged(UI_RadioButton* radio)
{
    const HoldWhileCalling held(this);
    if (radio->GetValue() == 1) {
        // Copies: a listener of a button turned off may change the children.
        const std::vector<ui::UI_NodeP> children(ChildBegin(), ChildEnd());
        for (const ui::UI_NodeP& child : children) {
            auto* other = dynamic_cast<UI_RadioButton*>(child.get());
            // Checked again for each child, since listeners run by an earlier pass may have turned
            // it off or moved it to another parent.
            if (other && other != radio && other->GetValue() == 1 && other->UI_GetParentNode() == this)
                other->SetValue(0);
        }
    }
    const int32_t now = GetValue();
    if (now == told_)
        return;
    // Stored before the listeners are told, so that a change they make is compared with this value
    // and not the one before.
    told_ = now;
    TellValueChanged();
}

UI_DisclosureTriangleButton::UI_DisclosureTriangleButton()
{
    // Makes a click switch the value between 0 and 1, which here mean closed and open.
    SetSpringLoaded(false);
    SetDisplayContainerNever(true);
    SetTextAlignment(vellam::kTextAlignment_Left);
}

UI_DisclosureTriangleButton::~UI_DisclosureTriangleButton() = default;

RectF UI_DisclosureTriangleButton::GetLabelTextRect() const
{
    const RectF bounds = UI_GetLocalRectF();
    const float left = kTriangleSize + kMarkGap;
    return {left, 0, std::max(bounds.width - left, 0.0f), bounds.height};
}

void UI_DisclosureTriangleButton::UI_Draw(vellam::Vellam& context)
{
    const RectF bounds = UI_GetLocalRectF();
    const RectF triangle(0, std::floor((bounds.height - kTriangleSize) / 2), kTriangleSize, kTriangleSize);
    look::Disclosure(context, triangle, GetValue() == 1, lookOf(*this));
    DrawLabel(context, GetLabelTextRect(), UI_IsEnabledInTree());
    // Skips the drawing of UI_Button, which would give an open triangle the pressed fill because
    // its value is 1.
    UI_InteractiveControlView::UI_Draw(context);
}

}
