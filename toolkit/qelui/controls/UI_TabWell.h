// The tab well: a row of tabs whose clicks, close buttons and flyouts are told to the well's owner.
#pragma once

#include "toolkit/qelui/controls/HoldWhileCalling.h"
#include "toolkit/qelui/ui/UI_SubView.h"

#include <functional>
#include <memory>
#include <string>

namespace qelui::controls {

class UI_TabWell;

// One tab: its text, tool tip and flags.
class UI_TabItem : public ui::UI_SubView {
public:
    UI_TabItem(const std::u16string& text, bool closable, bool lockable, bool flyout);
    ~UI_TabItem() override;

    const std::u16string& GetText() const { return text_; }
    void SetText(const std::u16string& text);
    bool IsClosable() const { return closable_; }
    bool IsLockable() const { return lockable_; }
    bool HasFlyout() const { return flyout_; }
    // The width the tab wants for its text and buttons.
    float WantedWidth() const;
    qelcore::geom::RectF CloseRect() const;
    qelcore::geom::RectF FlyoutRect() const;

    void UI_Draw(vellam::Vellam& context) override;

private:
    UI_TabWell* Well() const;

    std::u16string text_;
    bool closable_;
    bool lockable_;
    bool flyout_;
    // The wanted width as last measured, and the supplier it was measured with.
    mutable float wanted_ = 0;
    mutable const vellam::SupplierInterface* measuredWith_ = nullptr;
};

// Tabs are counted from 0 and lie left to right in a row 22 high, each as wide as it wants and at least 60. The well
// tells its owner what the user did with a tab (a click, action 0, at the press; the close button, 3, at a release
// over it; the flyout button, 5, and the right button, 10, at the press, with the tab's rectangle) and leaves the
// front tab to the owner.
class UI_TabWell : public ui::UI_SubView {
public:
    enum TabItemAction : int32_t {
        kTabItemAction_Click = 0,
        kTabItemFrameDrag_Click = 2,
        kTabItemAction_Close = 3,
        kTabItemAction_MultipanedPopup = 4,
        kTabItemAction_FlyoutMenu = 5,
        kTabItemAction_FrameDrag = 6,
        kTabItemAction_BecomeFrontmost = 7,
        kTabItemAction_BecomeNonFrontmost = 8,
        kTabItemAction_ToggleLock = 9,
        kTabItemAction_ContextMenu = 10,
        kTabItemAction_WheelScroll = 11,
    };
    // The action, the tab and, for some actions, the tab's rectangle in the well.
    using TabItemActionFunction = std::function<void(int32_t action, int32_t index, const qelcore::geom::Rect32* rect)>;
    static constexpr float kTabHeight = 22;

    // The flag is kept for callers.
    UI_TabWell(const std::shared_ptr<TabItemActionFunction>& callback, bool flag = false);
    ~UI_TabWell() override;

    // Inserts a tab at the position (past the end appends); the third flag is kept for callers.
    boost::intrusive_ptr<UI_TabItem> AddTab(int32_t index, const std::u16string& name, bool closable, bool lockable,
                                            bool unused, bool flyout);
    // Null for a position that names no tab.
    boost::intrusive_ptr<UI_TabItem> RemoveTab(int32_t index);
    UI_TabItem* GetTabItem(int32_t index) const;
    int32_t CountTabs() const { return static_cast<int32_t>(tabs_->ChildSize()); }
    ui::UI_SubView* GetTabsContainer() const { return tabs_.get(); }
    // A position that names no tab changes nothing.
    void SetFrontmost(int32_t index);
    int32_t GetFrontmost() const { return front_; }
    void UpdateTabName(int32_t index, const std::u16string& name);
    void UpdateTabToolTip(int32_t index, const std::u16string& text);
    // Without the flag the well draws a pane below the tabs.
    void SetShowTabsOnly(bool tabsOnly);
    bool GetShowTabsOnly() const { return tabsOnly_; }
    void SetIndicateFocus(bool indicate);
    bool GetIndicateFocus() const { return indicateFocus_; }
    // The tabs always fit: no scroll bar.
    int32_t GetTabScrollbarHeight(int32_t which) const { return 0; }
    bool GetFlag() const { return flag_; }
    // The tab at a point of the well, or -1.
    int32_t TabAt(const ui::PointF& point) const;

    void UI_LayoutChildren(const ui::PointF& oldSize, const ui::PointF& newSize) override { Place(); }
    void UI_Draw(vellam::Vellam& context) override;
    bool UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event) override;
    // The tabs take no mouse of their own: the tab under the point gives the tooltip when it has one.
    ui::UI_Node* UI_GetToolTipNodeAt(const ui::PointF& point) override;

private:
    // Places the tabs from the index on: those before it keep their places.
    void Place(int32_t from = 0);
    void Tell(int32_t action, int32_t index, bool withRect);

    boost::intrusive_ptr<ui::UI_SubView> tabs_;
    std::shared_ptr<TabItemActionFunction> callback_;
    int32_t front_ = -1;
    int32_t closing_ = -1;
    bool flag_;
    bool tabsOnly_ = false;
    bool indicateFocus_ = false;
};

}
