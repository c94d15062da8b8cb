// The popup: a button that shows its chosen item and offers the others in a menu.
#pragma once

#include "toolkit/qelui/controls/UI_Button.h"

#include <vector>

namespace qelui::controls {

// Its value is the position of the chosen item, -1 with no items. A press, Space or Alt+Down opens the menu; Up and
// Down choose the item before or after. Enter is not its own: it presses the window's default button.
class UI_Popup : public UI_Button, public UI_TextControlBase {
public:
    // The type and the flag are kept for callers.
    explicit UI_Popup(int32_t popupType = 0, bool flag = false);
    ~UI_Popup() override;

    // Returns the item's position. The first item added is chosen.
    int32_t AddItem(const std::u16string& text);
    void DeleteAllItems();
    int32_t CountItems() const { return static_cast<int32_t>(items_.size()); }
    std::u16string GetItemText(int32_t index) const;
    // A position that names no item changes nothing.
    void SetValue(int32_t value) override;
    // The chosen item's text, empty with none.
    std::u16string GetValueString() const { return GetItemText(GetValue()); }
    // Chooses the first item of the text, compared with or without regard to case; other texts change nothing.
    void SetValueString(const std::u16string& text, bool matchCase = true);
    virtual void SetTightMargins(bool tight);
    bool GetTightMargins() const { return tight_; }
    int32_t GetPopupType() const { return type_; }

    qelcore::geom::RectF GetLabelTextRect() const override;
    ui::PointF UI_GetRecommendedSize(vellam::Vellam& context) override;
    void UI_Draw(vellam::Vellam& context) override;
    bool UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event) override;
    bool UI_DoKeyboardEvent(ui::UI_Node* target, const ui::KeyboardEvent& event) override;
    bool IsPushButton() const override { return false; }

protected:
    // Opens the menu.
    void Clicked() override;
    void TextChanged() override { UI_Invalidate(); }

private:
    // Chooses as the user does, in interactive steps: a begin already told, then the change and its finish.
    void ChooseByUser(int32_t index);

    std::vector<std::u16string> items_;
    int32_t type_;
    bool flag_;
    bool tight_ = false;
};

}
