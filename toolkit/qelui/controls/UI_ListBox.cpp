// List boxes: rows placed in the scroll view, selection by mouse and keys, checkboxes, and the rows' look.
#include "toolkit/qelui/controls/UI_ListBox.h"

#include "toolkit/qelui/controls/ControlLook.h"
#include "toolkit/qelui/controls/UI_Checkbox.h"
#include "toolkit/qelui/vellam/Vellam.h"

#include <algorithm>
#include <cmath>

namespace qelui::controls {

using qelcore::geom::RectF;

namespace {

// Rows live twice in the same order, in items_ and as children of the scroll view's content view,
// so one index serves for the item, its child position and its place on screen. The selection has
// no store of its own: it is the flags on the rows, read by GetSelectedItems and rewritten by
// ApplySelection, which also tells the listeners. Mouse and arrow keys pass through ClickRow,
// which turns a row and its modifiers into a wanted selection and keeps anchor_ for Shift ranges
// and arrow steps. Place recomputes the geometry, and RowAt relies on the same row arithmetic to
// find a row from a point.
constexpr float kTextInset = 4;
// Both the shift of the label and the width that takes checkbox clicks: with checkboxes the label
// starts at 4 + 20 = 24, and a press at x below 20 toggles the box instead of selecting the row.
constexpr float kCheckboxColumn = 20;

}

UI_ListBoxItem::UI_ListBoxItem() : label_(new UI_StaticText)
{
    // The list box acts on the arrows only when it is itself the event's target, so its rows must
    // not take the focus.
    UI_SetWantsKeyboardFocus(false);
    label_->SetCustomTextColor(look::TextColor(false, true), false);
    ChildPushBack(label_);
}

UI_ListBoxItem::~UI_ListBoxItem() = default;

void UI_ListBoxItem::Init(const std::u16string& label) { label_->SetValue(label); }

// The row's parent is the scroll view's content, not the list box, hence the walk upwards. Gives
// null until the row is in the tree, so callers test the result.
UI_ListBox* UI_ListBoxItem::ListBox() const
{
    for (UI_Node* node = UI_GetParentNode(); node; node = node->UI_GetParentNode()) {
        if (auto* list = dynamic_cast<UI_ListBox*>(node))
            return list;
    }
    return nullptr;
}

// Tells nobody; ApplySelection changes all the rows first and then notifies once.
void UI_ListBoxItem::SetSelected(bool selected)
{
    selected_ = selected;
    label_->SetCustomTextColor(look::TextColor(selected, true), true);
    UI_Invalidate();
}

void UI_ListBoxItem::SetCheckboxState(int32_t value)
{
    // Folded before the comparison, so that 7 on a box already mixed (2) counts as no change and
    // sends no message.
    value = value == 0 || value == 1 ? value : 2;
    if (value == checkbox_)
        return;
    const HoldWhileCalling held(this);
    checkbox_ = value;
    UI_Invalidate();
    SendControlValueChangeMessage();
}

void UI_ListBoxItem::ToggleCheckboxByUser()
{
    const HoldWhileCalling held(this);
    // Checked goes to clear; clear and mixed both go to checked.
    SetCheckboxState(checkbox_ == 1 ? 0 : 1);
    // The local copy keeps the function alive should it replace itself through
    // SetRequestCheckboxNotify while running. The state is read after the change listeners ran, so
    // a state they set is the one passed on.
    if (const std::shared_ptr<CheckboxNotifyFunction> notify = checkboxNotify_; notify && *notify)
        (*notify)(checkbox_);
}

void UI_ListBoxItem::PlaceLabel()
{
    const UI_ListBox* list = ListBox();
    const float left = kTextInset + (list && list->GetShowCheckbox() ? kCheckboxColumn : 0);
    const RectF bounds = UI_GetLocalRectF();
    // In a row 200 wide with checkboxes the label gets 200 - 24 - 4 = 172; the maximum with 0
    // keeps a very narrow row from giving a negative width.
    label_->UI_SetLocalRectF(RectF(left, 0, std::max(bounds.width - left - kTextInset, 0.0f), bounds.height));
    label_->SetAlignment(kControlAlignment_TopLeft);
}

void UI_ListBoxItem::UI_SizeChanged(const ui::RectF& bounds)
{
    PlaceLabel();
    UI_InteractiveControlView::UI_SizeChanged(bounds);
}

void UI_ListBoxItem::UI_Draw(vellam::Vellam& context)
{
    const UI_ListBox* list = ListBox();
    const RectF bounds = UI_GetLocalRectF();
    look::State state;
    state.enabled = UI_IsEnabledInTree();
    const UI_Node* content = UI_GetParentNode();
    // Counted from 0, so the first row is plain and the second is the first to alternate.
    const bool odd = content && content->ChildIndex(this) % 2 == 1;
    // A custom selection colour replaces the whole background, alternate shade included; without
    // one, or without a surface to fill, the style paints the row.
    if (selected_ && list && list->GetSelectionColor() && context.GetSurface())
        context.GetSurface()->FillRect(bounds, *list->GetSelectionColor());
    else
        look::ItemBackground(context, bounds, selected_, odd && list && list->GetAlternateRows(), state);
    // The line takes the row's own bottom unit, so dividers need no extra height in Place or
    // RowAt.
    if (list && list->GetDisplaysDivider())
        look::Line(context, RectF(0, bounds.height - 1, bounds.width, 1), false);
    if (list && list->GetShowCheckbox()) {
        const float size = UI_Checkbox::kCheckSize;
        look::CheckIndicator(context, RectF(3, std::floor((bounds.height - size) / 2), size, size), state, checkbox_);
    }
    UI_InteractiveControlView::UI_Draw(context);
}

UI_ListBox::UI_ListBox(bool multipleSelection, bool checkboxes, bool noneSelected, bool alternateRows)
    : scroll_(new UI_ScrollView(UI_ScrollView::kScrollY | UI_ScrollView::kScrollBarsWhenNeeded)),
      multiple_(multipleSelection), checkboxes_(checkboxes), noneSelected_(noneSelected), alternate_(alternateRows)
{
    ChildPushBack(scroll_);
}

UI_ListBox::~UI_ListBox() = default;

void UI_ListBox::Init()
{
    ClearItems();
    // ClearItems leaves the anchor alone, so starting afresh has to reset it here.
    anchor_ = 0;
}

void UI_ListBox::ClearItems()
{
    const HoldWhileCalling held(this);
    // Must be asked before the rows are moved out, after which nothing would count as selected.
    const bool hadSelection = !GetSelectedItems().empty();
    // With the rows moved to a local, items_ is already empty while the children are removed, and
    // the local pointers keep the rows alive until the method returns.
    const std::vector<boost::intrusive_ptr<UI_ListBoxItem>> removed = std::move(items_);
    items_.clear();
    for (const auto& item : removed)
        scroll_->GetContentView()->ChildRemove(item.get());
    Place();
    if (hadSelection)
        SendControlValueChangeMessage();
}

std::pair<bool, size_t> UI_ListBox::InsertItem(size_t index, const std::u16string& text)
{
    index = std::min(index, items_.size());
    boost::intrusive_ptr<UI_ListBoxItem> item(new UI_ListBoxItem);
    item->Init(text);
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), item);
    // The same index as in items_: UI_Draw takes odd and even from the child position, so the two
    // orders must not drift apart.
    scroll_->GetContentView()->ChildInsert(index, item);
    // Places all rows again, not just the new one, so filling a long list costs more with every
    // item.
    Place();
    return {true, index};
}

UI_ListBoxItem* UI_ListBox::GetItem(size_t index) const { return index < items_.size() ? items_[index].get() : nullptr; }

std::vector<size_t> UI_ListBox::GetSelectedItems() const
{
    std::vector<size_t> selected;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->IsSelected())
            selected.push_back(i);
    }
    return selected;
}

void UI_ListBox::ApplySelection(const std::vector<bool>& wanted, bool notify)
{
    bool changed = false;
    // A shorter vector leaves the rows beyond its end as they are.
    for (size_t i = 0; i < items_.size() && i < wanted.size(); ++i) {
        if (items_[i]->IsSelected() != wanted[i]) {
            items_[i]->SetSelected(wanted[i]);
            changed = true;
        }
    }
    if (!changed)
        return;
    const HoldWhileCalling held(this);
    TellValueChanged();
    // Read after the listeners ran, so a function they set is the one called; the copy keeps it
    // alive during the call. It gets 1 within an interactive change and 0 otherwise.
    if (const std::shared_ptr<ItemSelectedFunction> function = selected_; notify && function && *function)
        (*function)(IsChangingInteractively() ? 1 : 0);
}

void UI_ListBox::SelectItem(size_t index, bool replace, bool notify)
{
    if (index >= items_.size())
        return;
    std::vector<bool> wanted(items_.size(), false);
    // Adding to items 1 and 3 with index 2 gives 1, 2 and 3. Without multiple selection the old
    // rows are dropped even when the caller did not ask to replace them.
    if (!replace && multiple_) {
        for (size_t i = 0; i < items_.size(); ++i)
            wanted[i] = items_[i]->IsSelected();
    }
    wanted[index] = true;
    anchor_ = index;
    ApplySelection(wanted, notify);
}

void UI_ListBox::DeselectAllItems() { ApplySelection(std::vector<bool>(items_.size(), false), false); }

// The row must name an existing item, since it indexes both the wanted flags and the items without
// a check.
void UI_ListBox::ClickRow(size_t row, uint8_t modifiers)
{
    std::vector<bool> wanted(items_.size(), false);
    std::vector<size_t> selected = GetSelectedItems();
    if (multiple_ && (modifiers & ui::kModKey_Shift)) {
        // The anchor may lie past the end after items were cleared, so it is limited first: anchor
        // 9 with 4 items counts as 3, and a Shift-click on row 1 selects 1 to 3. The anchor itself
        // stays, so the next Shift-click stretches from the same place.
        const size_t from = std::min(std::min(anchor_, items_.size() - 1), row);
        const size_t to = std::max(std::min(anchor_, items_.size() - 1), row);
        std::fill(wanted.begin() + static_cast<std::ptrdiff_t>(from), wanted.begin() + static_cast<std::ptrdiff_t>(to) + 1,
                  true);
        return ApplySelection(wanted, true);
    }
    anchor_ = row;
    const bool toggle = modifiers & ui::kModKey_Command;
    if (toggle && multiple_) {
        for (size_t i : selected)
            wanted[i] = true;
        // With 1 and 3 selected, a click on 3 leaves 1, and a click on 2 gives 1, 2 and 3.
        wanted[row] = !wanted[row];
        // The last selected item stays unless the list may have none.
        if (!noneSelected_ && std::find(wanted.begin(), wanted.end(), true) == wanted.end())
            return;
    } else if (toggle && items_[row]->IsSelected()) {
        // Here wanted is still all clear, so going on to apply it deselects the single item.
        if (!noneSelected_)
            return;
    } else {
        wanted[row] = true;
    }
    ApplySelection(wanted, true);
}

int64_t UI_ListBox::RowAt(const ui::PointF& point) const
{
    const RectF view = scroll_->GetViewableRectF();
    const ui::PointF inView = scroll_->UI_GlobalToLocalF(UI_LocalToGlobalF(point));
    if (!view.Contains(inView))
        return -1;
    // From the view's top to the content's: with rows 18 high, scrolled by 40, a point 10 below
    // the top is at 50, and 50 / 18 rounds down to row 2.
    const float y = inView.y - view.top + scroll_->GetScrollPosition().y;
    const float row = std::floor(y / rowHeight_);
    // Points in the blank space below the last row give -1 too.
    return row >= 0 && row < static_cast<float>(items_.size()) ? static_cast<int64_t>(row) : -1;
}

bool UI_ListBox::UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event)
{
    if (UI_InteractiveControlView::UI_DoMouseEvent(target, event))
        return true;
    if (event.GetAction() == ui::kMouseAction_Up && IsChangingInteractively()) {
        FinishInteractiveChange();
        return true;
    }
    if (event.GetAction() != ui::kMouseAction_Down || event.GetButton() != ui::kMouseButton_Left)
        return false;
    const HoldWhileCalling held(this);
    const int64_t row = RowAt(event.GetPosition());
    // Begun before the selection changes, so that ApplySelection reports the change as
    // interactive; the release of the button finishes it.
    BeginInteractiveChange();
    const std::vector<size_t> before = GetSelectedItems();
    const ui::PointF inItem = row >= 0 ? items_[static_cast<size_t>(row)]->UI_GlobalToLocalF(UI_LocalToGlobalF(event.GetPosition()))
                                       : ui::PointF();
    if (row >= 0 && checkboxes_ && inItem.x < kCheckboxColumn)
        items_[static_cast<size_t>(row)]->ToggleCheckboxByUser();
    else if (row >= 0)
        ClickRow(static_cast<size_t>(row), event.GetModKey());
    else if (noneSelected_ && !(event.GetModKey() & (ui::kModKey_Command | ui::kModKey_Shift)))
        ApplySelection(std::vector<bool>(items_.size(), false), true);
    // Listeners may have ended the change meanwhile, so it is asked again. A checkbox click leaves
    // the selection equal and does not count as a step.
    if (IsChangingInteractively() && GetSelectedItems() != before)
        ContinueInteractiveChange();
    return true;
}

bool UI_ListBox::UI_DoKeyboardEvent(ui::UI_Node* target, const ui::KeyboardEvent& event)
{
    if (UI_InteractiveControlView::UI_DoKeyboardEvent(target, event))
        return true;
    if (target != this || event.GetAction() != ui::kKeyboardAction_Down || items_.empty() ||
        (!event.IsKey(ui::kKey_Up) && !event.IsKey(ui::kKey_Down)))
        return false;
    const std::vector<size_t> selected = GetSelectedItems();
    size_t row = 0;
    // Steps start from the anchor, not from the selection's edge: anchor 4 with Down gives 5, and
    // the last row stays put. With nothing selected either key picks row 0.
    if (!selected.empty())
        row = event.IsKey(ui::kKey_Up) ? (anchor_ > 0 ? anchor_ - 1 : 0) : std::min(anchor_ + 1, items_.size() - 1);
    const HoldWhileCalling held(this);
    BeginInteractiveChange();
    // Without modifiers, so an arrow reduces a multiple selection to the one row.
    ClickRow(row, ui::kModKey_None);
    if (IsChangingInteractively() && GetSelectedItems() != selected)
        ContinueInteractiveChange();
    // A key has no later release to wait for, so the change ends within the same event.
    if (IsChangingInteractively())
        FinishInteractiveChange();
    scroll_->ScrollIntoView(RectF(0, static_cast<float>(row) * rowHeight_, 1, rowHeight_));
    return true;
}

void UI_ListBox::SetCheckboxState(size_t index, int32_t value)
{
    if (UI_ListBoxItem* item = GetItem(index))
        item->SetCheckboxState(value);
}

int32_t UI_ListBox::GetCheckboxState(size_t index) const
{
    const UI_ListBoxItem* item = GetItem(index);
    return item ? item->GetCheckboxState() : 0;
}

void UI_ListBox::SetShowCheckbox(bool show)
{
    checkboxes_ = show;
    Place();
}

void UI_ListBox::SetRowHeight(float height)
{
    // Written as a negation so that not a number is refused as well; RowAt divides by this height.
    if (!(height > 0))
        return;
    rowHeight_ = height;
    Place();
}

void UI_ListBox::SetDisplaysDivider(bool divider)
{
    divider_ = divider;
    UI_Invalidate();
}

void UI_ListBox::SetIndicateFocus(bool indicate)
{
    indicateFocus_ = indicate;
    UI_Invalidate();
}

void UI_ListBox::SetDisplayBorder(bool border)
{
    border_ = border;
    Place();
}

void UI_ListBox::SetSelectionColor(uint64_t colour)
{
    // 0xFF8000 gives 1, 128 / 255 (about 0.5) and 0. Bits above the lowest 24 are ignored and the
    // colour is opaque.
    const auto part = [colour](int shift) { return static_cast<float>((colour >> shift) & 0xFF) / 255.0f; };
    selectionColour_ = vellam::ColorRGBA{part(16), part(8), part(0), 1};
    UI_Invalidate();
}

void UI_ListBox::SetBackgroundColor(const vellam::ColorRGBA& colour)
{
    backgroundColour_ = colour;
    UI_Invalidate();
}

void UI_ListBox::UI_SizeChanged(const ui::RectF& bounds)
{
    // Does the layout that the emptied UI_LayoutChildren leaves out.
    Place();
    UI_InteractiveControlView::UI_SizeChanged(bounds);
}

void UI_ListBox::Place()
{
    const RectF bounds = UI_GetLocalRectF();
    const float inset = border_ ? 1.0f : 0.0f;
    scroll_->UI_SetLocalRectF(RectF(inset, inset, std::max(bounds.width - 2 * inset, 0.0f),
                                    std::max(bounds.height - 2 * inset, 0.0f)));
    const float height = rowHeight_ * static_cast<float>(items_.size());
    // Set twice because the width depends on the height: the scroll view first learns how tall the
    // content is, then the width left for viewing is read back and used for content and rows.
    scroll_->SetContentRectF(RectF(0, 0, 0, height));
    const float width = scroll_->GetViewableRectF().width;
    scroll_->SetContentRectF(RectF(0, 0, width, height));
    for (size_t i = 0; i < items_.size(); ++i) {
        items_[i]->UI_SetLocalRectF(RectF(0, rowHeight_ * static_cast<float>(i), width, rowHeight_));
        // Called directly because showing or hiding the checkboxes moves the label even when the
        // row's rectangle stays the same.
        items_[i]->PlaceLabel();
    }
    UI_Invalidate();
}

void UI_ListBox::UI_Draw(vellam::Vellam& context)
{
    const RectF bounds = UI_GetLocalRectF();
    if (backgroundColour_ && context.GetSurface())
        context.GetSurface()->FillRect(bounds, *backgroundColour_);
    else
        look::Base(context, bounds);
    UI_InteractiveControlView::UI_Draw(context);
    look::State state;
    state.enabled = UI_IsEnabledInTree();
    // Border and focus frame come after the base class's drawing so that they lie on top of it.
    if (border_)
        look::Frame(context, bounds, state);
    if (indicateFocus_ && UI_HasKeyboardFocus())
        look::FocusFrame(context, bounds);
}

}
