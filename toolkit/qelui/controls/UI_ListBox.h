// The list box: rows of labelled items in a scroll view, selected by click, Ctrl-click, Shift-click and the arrows.
#pragma once

#include "toolkit/qelui/controls/UI_ScrollView.h"
#include "toolkit/qelui/controls/UI_StaticText.h"

#include <memory>
#include <optional>
#include <vector>

namespace qelui::controls {

class UI_ListBox;

// A row: its label, whether it is selected, and its checkbox (0 clear, 1 checked, 2 mixed).
class UI_ListBoxItem : public UI_InteractiveControlView {
public:
    using CheckboxNotifyFunction = std::function<void(int32_t value)>;

    UI_ListBoxItem();
    ~UI_ListBoxItem() override;

    virtual void Init(const std::u16string& label);
    UI_StaticText* GetItemLabel() const { return label_.get(); }
    bool IsSelected() const { return selected_; }
    int32_t GetCheckboxState() const { return checkbox_; }
    // A new state is told to the change listeners.
    void SetCheckboxState(int32_t value);
    // Called with the new state when the user clicks the checkbox.
    void SetRequestCheckboxNotify(const std::shared_ptr<CheckboxNotifyFunction>& function) { checkboxNotify_ = function; }
    // The user clicked the checkbox: clear becomes checked, anything else clear... as a click on a checkbox does.
    void ToggleCheckboxByUser();

    void UI_SizeChanged(const ui::RectF& bounds) override;
    void UI_Draw(vellam::Vellam& context) override;

private:
    friend class UI_ListBox;
    UI_ListBox* ListBox() const;
    void SetSelected(bool selected);
    void PlaceLabel();

    boost::intrusive_ptr<UI_StaticText> label_;
    std::shared_ptr<CheckboxNotifyFunction> checkboxNotify_;
    int32_t checkbox_ = 0;
    bool selected_ = false;
};

// Items are counted from 0; a position that names no item gives null or does nothing. The list box's value is its
// selection.
class UI_ListBox : public UI_InteractiveControlView {
public:
    // Called after every selection change the user makes, or code asks to tell.
    using ItemSelectedFunction = std::function<void(uint32_t flags)>;
    static constexpr float kRowHeight = 18;

    UI_ListBox(bool multipleSelection = false, bool checkboxes = false, bool noneSelected = false,
               bool alternateRows = false);
    ~UI_ListBox() override;

    // Removes the items and forgets the selection.
    virtual void Init();
    virtual void ClearItems();
    // Past the end appends; gives whether it was inserted and where.
    std::pair<bool, size_t> InsertItem(size_t index, const std::u16string& text);
    void AppendItem(const std::u16string& text) { InsertItem(CountItems(), text); }
    size_t CountItems() const { return items_.size(); }
    UI_ListBoxItem* GetItem(size_t index) const;
    // Ascending.
    std::vector<size_t> GetSelectedItems() const;
    // Selects the item, alone with the flag (and always without multiple selection); the second flag calls the
    // item-selected function.
    void SelectItem(size_t index, bool replace, bool notify);
    void DeselectAllItems();
    void SetItemSelectedCallback(const std::shared_ptr<ItemSelectedFunction>& function) { selected_ = function; }

    bool GetSupportMultipleSelection() const { return multiple_; }
    void SetSupportNoneSelected(bool none) { noneSelected_ = none; }
    bool GetSupportNoneSelected() const { return noneSelected_; }
    void SetIndicateFocus(bool indicate);
    bool GetIndicateFocus() const { return indicateFocus_; }
    void SetDisplayBorder(bool border);
    bool GetDisplayBorder() const { return border_; }
    // 0 clear, 1 checked, any other value mixed (2).
    void SetCheckboxState(size_t index, int32_t value);
    int32_t GetCheckboxState(size_t index) const;
    void SetShowCheckbox(bool show);
    bool GetShowCheckbox() const { return checkboxes_; }
    virtual void SetRowHeight(float height);
    float GetRowHeight() const { return rowHeight_; }
    // Lines between rows show when asked for and the rows do not alternate their colour.
    bool GetDisplaysDivider() const { return divider_ && !alternate_; }
    void SetDisplaysDivider(bool divider);
    bool GetAlternateRows() const { return alternate_; }
    // 0xRRGGBB.
    void SetSelectionColor(uint64_t colour);
    std::optional<vellam::ColorRGBA> GetSelectionColor() const { return selectionColour_; }
    // The colour under the items in place of the style's base colour.
    void SetBackgroundColor(const vellam::ColorRGBA& colour);
    std::optional<vellam::ColorRGBA> GetBackgroundColor() const { return backgroundColour_; }
    UI_ScrollView* GetScrollView() const { return scroll_.get(); }
    // The row at a point of the list box, or -1.
    int64_t RowAt(const ui::PointF& point) const;

    void UI_SizeChanged(const ui::RectF& bounds) override;
    void UI_LayoutChildren(const ui::PointF& oldSize, const ui::PointF& newSize) override {}
    void UI_Draw(vellam::Vellam& context) override;
    bool UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event) override;
    bool UI_DoKeyboardEvent(ui::UI_Node* target, const ui::KeyboardEvent& event) override;

private:
    // Makes the selection that; tells the listeners, and the item-selected function with the flag, when it changed.
    void ApplySelection(const std::vector<bool>& wanted, bool notify);
    void ClickRow(size_t row, uint8_t modifiers);
    void Place();

    boost::intrusive_ptr<UI_ScrollView> scroll_;
    std::vector<boost::intrusive_ptr<UI_ListBoxItem>> items_;
    std::shared_ptr<ItemSelectedFunction> selected_;
    std::optional<vellam::ColorRGBA> selectionColour_;
    std::optional<vellam::ColorRGBA> backgroundColour_;
    float rowHeight_ = kRowHeight;
    size_t anchor_ = 0;
    bool multiple_;
    bool checkboxes_;
    bool noneSelected_;
    bool alternate_;
    bool divider_ = false;
    bool border_ = false;
    bool indicateFocus_ = true;
};

}
