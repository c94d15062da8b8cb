// Tab wells: tabs placed in a row, their look, and the actions of the user's clicks.
#include "toolkit/qelui/controls/UI_TabWell.h"

#include "toolkit/qelui/controls/ControlLook.h"
#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/vellam/Vellam.h"

#include <algorithm>
#include <cmath>

namespace qelui::controls {

using qelcore::geom::RectF;

namespace {

// Keeps a row of tabs inside an inner view and turns presses on them into actions for one
// callback. Adding, removing or renaming a tab calls Place from the first tab affected, and front_
// is shifted so that it stays with its tab. The inner view and the tabs are mouse transparent; the
// well itself finds the tab under the pointer and reports through Tell. A click is only reported:
// the front tab changes when SetFrontmost is called.
constexpr float kLeastTabWidth = 60;
constexpr float kTextPadding = 10;
constexpr float kButtonSize = 14;
constexpr float kButtonRoom = 16;

vellam::FontP tabFont(vellam::SupplierInterface& supplier)
{
    return supplier.NewFont(ui::GetFontName(ui::kFont_MainSmall), 0, ui::GetFontSize(ui::kFont_MainSmall));
}

}

UI_TabItem::UI_TabItem(const std::u16string& text, bool closable, bool lockable, bool flyout)
    : text_(text), closable_(closable), lockable_(lockable), flyout_(flyout)
{
    UI_SetStateFlags(ui::kNodeState_MouseTransparent);
}

UI_TabItem::~UI_TabItem() = default;

void UI_TabItem::SetText(const std::u16string& text)
{
    text_ = text;
    // Forgetting the supplier makes WantedWidth measure again; otherwise it would return the old
    // text's width.
    measuredWith_ = nullptr;
    UI_Invalidate();
}

UI_TabWell* UI_TabItem::Well() const
{
    // The direct parent is the well's inner view, so the well is two levels up; a tab outside a
    // well gives null.
    const UI_Node* tabs = UI_GetParentNode();
    return tabs ? dynamic_cast<UI_TabWell*>(tabs->UI_GetParentNode()) : nullptr;
}

float UI_TabItem::WantedWidth() const
{
    vellam::SupplierInterface* supplier = UI_GetDrawSupplier();
    // The width is kept for the supplier it was measured with. A null supplier never matches, so a
    // width worked out without a font is replaced once one is there.
    if (supplier && supplier == measuredWith_)
        return wanted_;
    const float text = supplier ? std::ceil(tabFont(*supplier)->MeasureString(text_)) : 0;
    const float buttons = (closable_ ? kButtonRoom : 0) + (flyout_ ? kButtonRoom : 0);
    // A closable tab with text 50 wide wants 50 + 20 + 16, so 86; a plain one with text 20 wide
    // would need 40 and gets the least, 60.
    wanted_ = std::max(kLeastTabWidth, text + 2 * kTextPadding + buttons);
    measuredWith_ = supplier;
    return wanted_;
}

RectF UI_TabItem::CloseRect() const
{
    // UI_DoMouseEvent tests this rectangle without asking closable_, so a tab without the button
    // has to answer one with no area.
    if (!closable_)
        return {};
    const RectF bounds = UI_GetLocalRectF();
    return {bounds.width - kButtonRoom - 2, std::floor((bounds.height - kButtonSize) / 2), kButtonSize, kButtonSize};
}

RectF UI_TabItem::FlyoutRect() const
{
    if (!flyout_)
        return {};
    const RectF bounds = UI_GetLocalRectF();
    // The flyout button moves left to make room for the close button: on a closable tab 100 wide
    // it runs from 66 to 80, and the close button from 82 to 96.
    const float right = bounds.width - 2 - (closable_ ? kButtonRoom : 0);
    return {right - kButtonRoom, std::floor((bounds.height - kButtonSize) / 2), kButtonSize, kButtonSize};
}

void UI_TabItem::UI_Draw(vellam::Vellam& context)
{
    const UI_TabWell* well = Well();
    const RectF bounds = UI_GetLocalRectF();
    const bool front = well && well->GetTabItem(well->GetFrontmost()) == this;
    look::State state;
    state.enabled = UI_IsEnabledInTree();
    look::TabShape(context, bounds, front, state);
    vellam::SupplierInterface* supplier = context.GetSupplier();
    if (supplier && context.GetSurface()) {
        const vellam::FontP font = tabFont(*supplier);
        const vellam::BrushP brush = supplier->NewBrush(look::TextColor(false, state.enabled));
        const float buttons = (closable_ ? kButtonRoom : 0) + (flyout_ ? kButtonRoom : 0);
        // Centres ascent and descent together: a height of 20 with ascent 10 and descent 4 puts
        // the baseline at 13, the text reaching from 3 to 17.
        const float baseline = (bounds.height + font->GetAscent() - font->GetDescent()) / 2;
        context.GetSurface()->DrawString(*brush, *font, text_, ui::PointF(kTextPadding, baseline),
                                         vellam::kTextAlignment_Center, vellam::kTextTruncation_EndEllipsis,
                                         std::max(bounds.width - 2 * kTextPadding - buttons, 0.0f));
    }
    if (flyout_)
        look::DownArrow(context, FlyoutRect(), state);
    if (closable_)
        look::TabCloseButton(context, CloseRect(), state);
    if (front && well && well->GetIndicateFocus() && well->UI_HasKeyboardFocus())
        look::FocusFrame(context, RectF(2, 2, bounds.width - 4, bounds.height - 4));
    ui::UI_SubView::UI_Draw(context);
}

UI_TabWell::UI_TabWell(const std::shared_ptr<TabItemActionFunction>& callback, bool flag)
    : tabs_(new ui::UI_SubView), callback_(callback), flag_(flag)
{
    // Place sets the tabs' rectangles itself, so the inner view must not lay them out.
    tabs_->UI_SetLayoutsChildren(false);
    tabs_->UI_SetStateFlags(ui::kNodeState_MouseTransparent);
    ChildPushBack(tabs_);
}

UI_TabWell::~UI_TabWell() = default;

boost::intrusive_ptr<UI_TabItem> UI_TabWell::AddTab(int32_t index, const std::u16string& name, bool closable,
                                                    bool lockable, bool unused, bool flyout)
{
    boost::intrusive_ptr<UI_TabItem> tab(new UI_TabItem(name, closable, lockable, flyout));
    // An index out of range is accepted: a negative one inserts first, one past the end appends.
    const int32_t at = std::clamp(index, 0, CountTabs());
    tabs_->ChildInsert(static_cast<size_t>(at), tab);
    // A tab inserted at or before the front one pushes it one place on: with 2 in front, inserting
    // at 1 makes it 3. With none in front, -1 stays.
    if (front_ >= at)
        ++front_;
    Place(at);
    return tab;
}

boost::intrusive_ptr<UI_TabItem> UI_TabWell::RemoveTab(int32_t index)
{
    const boost::intrusive_ptr<UI_TabItem> tab = GetTabItem(index);
    if (!tab)
        return nullptr;
    tabs_->ChildRemove(tab.get());
    // Removing the front tab leaves none in front until SetFrontmost is called; removing an
    // earlier one moves the index back, from 2 to 1.
    if (front_ == index)
        front_ = -1;
    else if (front_ > index)
        --front_;
    Place(index);
    return tab;
}

UI_TabItem* UI_TabWell::GetTabItem(int32_t index) const
{
    return index >= 0 ? dynamic_cast<UI_TabItem*>(tabs_->ChildGet(static_cast<size_t>(index))) : nullptr;
}

void UI_TabWell::SetFrontmost(int32_t index)
{
    if (!GetTabItem(index))
        return;
    front_ = index;
    UI_Invalidate();
}

void UI_TabWell::UpdateTabName(int32_t index, const std::u16string& name)
{
    if (UI_TabItem* tab = GetTabItem(index)) {
        tab->SetText(name);
        Place(index);
    }
}

void UI_TabWell::UpdateTabToolTip(int32_t index, const std::u16string& text)
{
    if (UI_TabItem* tab = GetTabItem(index))
        tab->UI_SetToolTip(text);
}

void UI_TabWell::SetShowTabsOnly(bool tabsOnly)
{
    tabsOnly_ = tabsOnly;
    UI_Invalidate();
}

void UI_TabWell::SetIndicateFocus(bool indicate)
{
    indicateFocus_ = indicate;
    UI_SetWantsKeyboardFocus(indicate);
    UI_Invalidate();
}

void UI_TabWell::Place(int32_t from)
{
    tabs_->UI_SetLocalRectF(RectF(0, 0, UI_GetLocalRectF().width, kTabHeight));
    const UI_TabItem* before = GetTabItem(from - 1);
    // The row continues from the right edge of the tab before, so the tabs before from must
    // already be in place. Widths of 60 and 86 put the third tab at 146.
    float left = before ? before->UI_GetLocalRectF(true).Right() : 0;
    for (int32_t i = std::max(from, 0); i < CountTabs(); ++i) {
        if (UI_TabItem* tab = GetTabItem(i)) {
            const float width = tab->WantedWidth();
            tab->UI_SetLocalRectF(RectF(left, 0, width, kTabHeight));
            left += width;
        }
    }
    UI_Invalidate();
}

int32_t UI_TabWell::TabAt(const ui::PointF& point) const
{
    for (int32_t i = 0; i < CountTabs(); ++i) {
        const UI_TabItem* tab = GetTabItem(i);
        // The inner view sits at the well's origin, so a point in the well can be compared with
        // the tabs' places directly.
        if (tab && tab->UI_GetLocalRectF(true).Contains(point))
            return i;
    }
    return -1;
}

ui::UI_Node* UI_TabWell::UI_GetToolTipNodeAt(const ui::PointF& point)
{
    UI_TabItem* tab = GetTabItem(TabAt(point));
    return tab && !tab->UI_GetToolTip().empty() ? static_cast<ui::UI_Node*>(tab) : this;
}

void UI_TabWell::Tell(int32_t action, int32_t index, bool withRect)
{
    // The copy keeps the function alive while it runs, whatever happens to callback_.
    const std::shared_ptr<TabItemActionFunction> callback = callback_;
    if (!callback || !*callback || !ui::UI_NodeManager::Get()->AreCallbacksEnabled())
        return;
    const HoldWhileCalling held(this);
    // The index must be that of an existing tab, as the callers have checked. The rectangle is
    // copied before the call, so it outlasts a tab removed by the callback, but the pointer is
    // good only during the call.
    const qelcore::geom::Rect32 rect = GetTabItem(index)->UI_GetLocalRect(true);
    (*callback)(action, index, withRect ? &rect : nullptr);
}

bool UI_TabWell::UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event)
{
    if (ui::UI_SubView::UI_DoMouseEvent(target, event))
        return true;
    const ui::PointF point = event.GetPosition();
    // Closing takes a press and a release on the same close button. Any release ends the pending
    // close and is consumed, and closing_ is cleared before Tell so that the callback finds none
    // pending.
    if (event.GetAction() == ui::kMouseAction_Up && closing_ >= 0) {
        const int32_t closing = closing_;
        closing_ = -1;
        UI_TabItem* tab = GetTabItem(closing);
        if (tab && tab->CloseRect().Contains(tab->UI_GlobalToLocalF(UI_LocalToGlobalF(point))))
            Tell(kTabItemAction_Close, closing, false);
        return true;
    }
    if (event.GetAction() != ui::kMouseAction_Down)
        return false;
    const int32_t index = TabAt(point);
    if (index < 0)
        return false;
    UI_TabItem* tab = GetTabItem(index);
    const ui::PointF inTab = tab->UI_GlobalToLocalF(UI_LocalToGlobalF(point));
    // The right button is tested first, so it asks for the context menu even over the close or
    // flyout button.
    if (event.GetButton() == ui::kMouseButton_Right)
        Tell(kTabItemAction_ContextMenu, index, true);
    else if (event.GetButton() != ui::kMouseButton_Left)
        return false;
    else if (tab->CloseRect().Contains(inTab))
        closing_ = index;
    else if (tab->FlyoutRect().Contains(inTab))
        Tell(kTabItemAction_FlyoutMenu, index, true);
    else
        Tell(kTabItemAction_Click, index, false);
    return true;
}

void UI_TabWell::UI_Draw(vellam::Vellam& context)
{
    const RectF bounds = UI_GetLocalRectF();
    if (!tabsOnly_ && bounds.height > kTabHeight) {
        look::State state;
        state.enabled = UI_IsEnabledInTree();
        // The frame starts one unit above the tabs' lower edge, overlapping them, and still ends
        // at the well's bottom.
        look::Frame(context, RectF(0, kTabHeight - 1, bounds.width, bounds.height - kTabHeight + 1), state);
    }
    ui::UI_SubView::UI_Draw(context);
}

}
