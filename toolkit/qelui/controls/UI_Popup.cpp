// Popups: items, the chosen one, the menu run at a press, Space or Alt+Down, and the keys that step through the items.
#include "toolkit/qelui/controls/UI_Popup.h"

#include "toolkit/qelcore/utility/QtText.h"
#include "toolkit/qelui/controls/ControlLook.h"
#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/utility/OSMenu.h"
#include "toolkit/qelui/vellam/Vellam.h"

#include <QString>

#include <algorithm>

namespace qelui::controls {

using qelcore::utility::ToQString;

using qelcore::geom::RectF;

namespace {

// The value is the index of the chosen item, or -1 with none, and the label repeats that item's
// text. A press, or Alt+Down, leads through SimulateClick to Clicked, which builds a menu from the
// items and runs it. A choice from the menu and a plain arrow step both end in ChooseByUser, which
// sets the value and finishes the interactive change; a dismissed menu cancels it.
constexpr float kArrowRoom = 24;

}

UI_Popup::UI_Popup(int32_t popupType, bool flag) : type_(popupType), flag_(flag)
{
    // Through the base class, since this class's SetValue refuses numbers that name no item, -1
    // among them.
    UI_Button::SetValue(-1);
}

UI_Popup::~UI_Popup() = default;

int32_t UI_Popup::AddItem(const std::u16string& text)
{
    items_.push_back(text);
    const int32_t index = CountItems() - 1;
    // The first item added to an empty popup becomes the chosen one; later ones leave the choice
    // alone.
    if (GetValue() < 0)
        SetValue(0);
    return index;
}

void UI_Popup::DeleteAllItems()
{
    items_.clear();
    UI_Button::SetValue(-1);
    // The base class's SetValue does not go through the items, so the old item's text has to be
    // cleared separately.
    SetLabelText(u"");
}

std::u16string UI_Popup::GetItemText(int32_t index) const
{
    return index >= 0 && index < CountItems() ? items_[static_cast<size_t>(index)] : std::u16string();
}

void UI_Popup::SetValue(int32_t value)
{
    if (value < 0 || value >= CountItems())
        return;
    // The label first, so that the change listeners see the item's text.
    SetLabelText(items_[static_cast<size_t>(value)]);
    UI_Button::SetValue(value);
}

void UI_Popup::SetValueString(const std::u16string& text, bool matchCase)
{
    const QString wanted = ToQString(text);
    const auto same = [&](const std::u16string& item) {
        const QString candidate = ToQString(item);
        return candidate.compare(wanted, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
    };
    // Of equal items the first is chosen; with no match the value stays as it was.
    const auto found = std::find_if(items_.begin(), items_.end(), same);
    if (found != items_.end())
        SetValue(static_cast<int32_t>(found - items_.begin()));
}

void UI_Popup::SetTightMargins(bool tight)
{
    tight_ = tight;
    UI_Invalidate();
}

RectF UI_Popup::GetLabelTextRect() const
{
    const RectF field = look::ComboBoxTextRect(UI_GetLocalRectF());
    return tight_ ? field : RectF(field.left + 2, field.top, std::max(field.width - 2, 0.0f), field.height);
}

ui::PointF UI_Popup::UI_GetRecommendedSize(vellam::Vellam& context)
{
    vellam::SupplierInterface* supplier = context.GetSupplier();
    if (!supplier)
        return UI_Button::UI_GetRecommendedSize(context);
    const vellam::FontP font = supplier->NewFont(ui::GetFontName(GetFontSizeId()), 0, GetFontSize());
    float widest = 0;
    // Measures all the items, not just the chosen one, so the size fits whichever is picked. A
    // widest text of 100 asks for 100 + 24 + 12 = 136, or 128 with tight margins.
    for (const std::u16string& item : items_)
        widest = std::max(widest, font->MeasureString(item));
    return {widest + kArrowRoom + (tight_ ? 4 : 12), font->GetAscent() + font->GetDescent() + 8};
}

void UI_Popup::UI_Draw(vellam::Vellam& context)
{
    look::State state;
    state.enabled = UI_IsEnabledInTree();
    state.pressed = IsPressed();
    state.over = IsMouseOver();
    state.focus = UI_HasKeyboardFocus() && !GetSuppressFocusDrawing();
    look::ComboBox(context, UI_GetLocalRectF(), state);
    DrawLabel(context, GetLabelTextRect(), state.enabled);
    // Skips UI_Button's drawing, as the field and label are already painted above.
    UI_InteractiveControlView::UI_Draw(context);
}

void UI_Popup::ChooseByUser(int32_t index)
{
    const HoldWhileCalling held(this);
    const int32_t before = GetValue();
    SetValue(index);
    // Picking the item already chosen is no step of the change, yet the change still has to be
    // finished.
    if (GetValue() != before)
        ContinueInteractiveChange();
    FinishInteractiveChange();
}

void UI_Popup::Clicked()
{
    const HoldWhileCalling held(this);
    const utility::OSMenuP menu = utility::CreateOSMenu();
    for (int32_t i = 0; i < CountItems(); ++i) {
        // Identifiers start at 1 because a result of 0 or less means nothing was chosen, while the
        // check mark goes by position from 0. The third item has identifier 3 and comes back as
        // index 2.
        menu->AppendItem(items_[static_cast<size_t>(i)], i + 1);
        menu->SetItemChecked(i, i == GetValue());
    }
    const int32_t chosen = utility::UI_DoPopupMenu(menu, this, UI_GetLocalRectF(), true);
    if (chosen > 0)
        ChooseByUser(chosen - 1);
    else
        CancelInteractiveChange();
}

bool UI_Popup::UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event)
{
    if (event.GetAction() != ui::kMouseAction_Down || event.GetButton() != ui::kMouseButton_Left)
        return UI_Button::UI_DoMouseEvent(target, event);
    // Calls past UI_Button, whose own handling of a press is replaced here by opening the menu at
    // once.
    if (UI_InteractiveControlView::UI_DoMouseEvent(target, event))
        return true;
    // The menu takes the release.
    SimulateClick();
    return true;
}

bool UI_Popup::UI_DoKeyboardEvent(ui::UI_Node* target, const ui::KeyboardEvent& event)
{
    const bool down = target == this && event.GetAction() == ui::kKeyboardAction_Down;
    const bool opens = down && event.GetModKey() == ui::kModKey_Alt && event.IsKey(ui::kKey_Down);
    const bool steps = down && event.GetModKey() == ui::kModKey_None &&
                       (event.IsKey(ui::kKey_Up) || event.IsKey(ui::kKey_Down));
    if (!opens && !steps)
        return UI_Button::UI_DoKeyboardEvent(target, event);
    if (UI_InteractiveControlView::UI_DoKeyboardEvent(target, event))
        return true;
    if (opens) {
        SimulateClick();
        return true;
    }
    // From -1, Down reaches the first item. At either end the key is still taken, without a change
    // and without wrapping round.
    const int32_t next = GetValue() + (event.IsKey(ui::kKey_Up) ? -1 : 1);
    if (next < 0 || next >= CountItems())
        return true;
    const HoldWhileCalling held(this);
    // ChooseByUser finishes a change but does not begin one, so an arrow step has to do it here.
    BeginInteractiveChange();
    ChooseByUser(next);
    return true;
}

}
