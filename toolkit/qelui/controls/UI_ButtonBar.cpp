// Button bars: the buttons' places and the value their clicks choose.
#include "toolkit/qelui/controls/UI_ButtonBar.h"

#include "toolkit/qelui/vellam/Vellam.h"

#include <algorithm>

namespace qelui::controls {

using qelcore::geom::RectF;

// Lays text buttons out in a row and makes the clicked one's value the bar's. The finish step of a
// click calls SetValue, which stores the value, sets the buttons on or off to match and then tells
// the bar's listeners. The places are worked out anew after each added button and each change of
// size.
UI_ButtonBar::UI_ButtonBar() { UI_SetWantsKeyboardFocus(false); }

UI_ButtonBar::~UI_ButtonBar() = default;

boost::intrusive_ptr<UI_TextButton> UI_ButtonBar::AddTextButton(const std::u16string& label, int32_t value)
{
    boost::intrusive_ptr<UI_TextButton> button(new UI_TextButton);
    button->SetLabelText(label);
    // Listens to the steps of a click, not to the button's value: ShowChosen sets those values
    // too, and each would come back here as a choice.
    button->NotifyWhenChangedInteractively(WhileAlive([this, value](const MessageT& message) {
        if (static_cast<const InteractiveChangeMessage&>(message).GetChangeMessage() == kInteractiveChange_Finish)
            SetValue(value);
    }));
    buttons_.push_back({button, value});
    ChildPushBack(button);
    Place();
    // The bar starts at 0, so a button added with value 0 shows as on at once, without a message
    // from the bar.
    ShowChosen();
    return button;
}

void UI_ButtonBar::SetValue(int32_t value)
{
    if (value == value_)
        return;
    const HoldWhileCalling held(this);
    value_ = value;
    ClearValueUnknown();
    ShowChosen();
    SendControlValueChangeMessage();
}

void UI_ButtonBar::ShowChosen()
{
    // Copies: a button's listener may add buttons.
    const std::vector<Entry> entries = buttons_;
    // Buttons that share the value all show as on; a value that no button has turns them all off.
    for (const Entry& entry : entries)
        entry.button->SetValue(entry.value == value_ ? 1 : 0);
}

void UI_ButtonBar::UI_SizeChanged(const ui::RectF& bounds)
{
    Place();
    UI_ControlView::UI_SizeChanged(bounds);
}

void UI_ButtonBar::Place()
{
    if (buttons_.empty())
        return;
    const RectF bounds = UI_GetLocalRectF();
    // Three buttons in a bar 300 wide get 100 each, at 0, 100 and 200.
    const float width = bounds.width / static_cast<float>(buttons_.size());
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i].button->UI_SetLocalRectF(RectF(width * static_cast<float>(i), 0, width, bounds.height));
}

ui::PointF UI_ButtonBar::LargestButton() const
{
    ui::PointF largest;
    vellam::SupplierInterface* supplier = UI_GetDrawSupplier();
    if (!supplier)
        return largest;
    // Measuring needs only the supplier, so the context has no surface.
    vellam::Vellam context(supplier, nullptr);
    for (const Entry& entry : buttons_) {
        const ui::PointF size = entry.button->UI_GetRecommendedSize(context);
        largest = ui::PointF(std::max(largest.x, size.x), std::max(largest.y, size.y));
    }
    return largest;
}

float UI_ButtonBar::GetButtonbarWidth() const { return LargestButton().x * static_cast<float>(buttons_.size()); }

float UI_ButtonBar::GetButtonbarHeight() const { return LargestButton().y; }

}
