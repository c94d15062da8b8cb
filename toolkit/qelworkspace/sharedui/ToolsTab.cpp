// The row is laid out from the left; the popup keeps the right end; the options view takes what it is given.
#include "toolkit/qelworkspace/sharedui/ToolsTab.h"

#include "toolkit/qelcore/geom/Geometry.h"
#include "toolkit/qelworkspace/workspace/Manager.h"

#include <cmath>

namespace qelworkspace::sharedui {

namespace {

// Lays out a row of tool buttons, an options view and a layout popup, and keeps track of the
// active tool. Buttons report activation through a callback into SetActiveTool, while a choice in
// the popup goes through WorkspaceChosen to the manager. Changes to the items, the stored sizes or
// the options view end in Arrange, which places everything again from the stored values.
constexpr float kMargin = 4;
constexpr float kToolGap = 2;
constexpr float kSeparatorWidth = 8;
constexpr float kPopupHeight = 22;

}

ToolsTab::ToolsTab(workspace::Manager* manager, workspace::Workspace* workspace, workspace::WorkspaceFrameBase* frame,
                   const std::string& tabType, const std::u16string& displayName)
    : TabPanel(workspace, frame, tabType, displayName), manager_(manager), popup_(new qelui::controls::UI_Popup)
{
    popup_->NotifyWhenChanged([this](const qelui::controls::MessageT&) { WorkspaceChosen(); });
    ChildPushBack(popup_);
    FillWorkspacePopup();
}

ToolsTab::~ToolsTab() = default;

void ToolsTab::AddToolButton(const ToolPictureButtonP& button)
{
    // The callback holds a plain pointer to this tab, so the button must not be activated once the
    // tab is gone.
    button->SetActivation([this](ToolPictureButton* activated) { SetActiveTool(activated); });
    items_.push_back({button});
    ChildPushBack(button);
    Arrange();
}

void ToolsTab::AddSeparator()
{
    // An item without a button is a separator; RowWidth, Arrange and SetActiveTool test for it.
    items_.push_back({nullptr});
    Arrange();
}

void ToolsTab::SetActiveTool(ToolPictureButton* button)
{
    // The reference keeps the button alive to the end, whatever the value changes below set off.
    const ToolPictureButtonP held = button;
    // Activating the active tool again must not overwrite the previous one: after 3, 5 and 5 the
    // active tool is 5 and the previous one still 3.
    if (button->GetToolID() != activeTool_) {
        previousTool_ = activeTool_;
        activeTool_ = button->GetToolID();
    }
    for (const Item& item : items_) {
        if (item.button && item.button != held && item.button->GetValue() != 0)
            item.button->SetValue(0);
    }
    button->SetValue(1);
}

void ToolsTab::ShowWorkspacePopup(bool show)
{
    popup_->UI_Show(show);
    Arrange();
}

void ToolsTab::SetWorkspacePopupWidth(float width)
{
    // NaN and infinity give the default width, and a negative width becomes 0.
    popupWidth_ = std::isfinite(width) ? std::max(width, 0.0f) : kDefaultWorkspacePopupWidth;
    Arrange();
}

void ToolsTab::FillWorkspacePopup()
{
    // Changing the items or the value may notify the popup's listener; while the flag is set
    // WorkspaceChosen returns at once, so a refill never switches layouts.
    filling_ = true;
    popup_->DeleteAllItems();
    if (manager_) {
        for (const std::u16string& name : manager_->GetWorkspaceNames())
            popup_->AddItem(name);
        popup_->SetValueString(manager_->GetCurrentWorkspaceName());
    }
    filling_ = false;
}

void ToolsTab::WorkspaceChosen()
{
    if (filling_ || !manager_)
        return;
    // The new layout may let this tab go.
    const boost::intrusive_ptr<ToolsTab> held = this;
    const std::u16string name = popup_->GetValueString();
    if (!name.empty() && name != manager_->GetCurrentWorkspaceName())
        manager_->SwitchToWorkspace(name);
    // The popup shows the layout in use, also when the chosen one could not be taken.
    FillWorkspacePopup();
}

void ToolsTab::SetToolOptionsView(const boost::intrusive_ptr<qelui::ui::UI_SubView>& view, float width)
{
    if (optionsView_)
        ChildRemove(optionsView_.get());
    optionsView_ = view;
    optionsWidth_ = width;
    if (view)
        ChildPushBack(view);
    Arrange();
}

void ToolsTab::SetToolWidthHeight(float width, float height)
{
    // The negated comparisons also catch NaN; a bad value leaves both old sizes in place.
    if (!(width >= 0) || !(height >= 0) || !std::isfinite(width) || !std::isfinite(height))
        return;
    toolWidth_ = width;
    toolHeight_ = height;
    Arrange();
}

void ToolsTab::UI_SizeChanged(const qelui::ui::RectF& bounds)
{
    TabPanel::UI_SizeChanged(bounds);
    Arrange();
}

void ToolsTab::UI_Show(bool show)
{
    // Layouts may have been saved or deleted while the tab was hidden, so the list is read anew.
    if (show)
        FillWorkspacePopup();
    TabPanel::UI_Show(show);
}

void ToolsTab::DoGetSnapSizes(std::vector<workspace::Point32>& sizes)
{
    sizes.emplace_back(qelcore::geom::ClampToPixels(std::ceil(RowWidth())),
                       qelcore::geom::ClampToPixels(std::ceil(toolHeight_ + 2 * kMargin)));
}

float ToolsTab::RowWidth() const
{
    float width = kMargin;
    // Two tools of width 24 and a separator give 4 + 2 * 26 + 8 = 64; a shown popup of 150 adds
    // 154.
    for (const Item& item : items_)
        width += item.button ? toolWidth_ + kToolGap : kSeparatorWidth;
    // The fill width of -1 counts as 0 here, so such a view adds only its margin.
    if (optionsView_)
        width += std::max(optionsWidth_, 0.0f) + kMargin;
    if (popup_->UI_IsShown())
        width += popupWidth_ + kMargin;
    return width;
}

void ToolsTab::Arrange()
{
    const qelui::ui::RectF bounds = UI_GetLocalRectF();
    float x = kMargin;
    for (const Item& item : items_) {
        if (!item.button) {
            x += kSeparatorWidth;
            continue;
        }
        item.button->UI_SetLocalRectF(qelui::ui::RectF(x, (bounds.height - toolHeight_) / 2, toolWidth_, toolHeight_));
        x += toolWidth_ + kToolGap;
    }
    // A hidden popup takes no room, so the options view may reach the tab's right edge.
    const float popupLeft = popup_->UI_IsShown() ? bounds.width - popupWidth_ - kMargin : bounds.width;
    popup_->UI_SetLocalRectF(qelui::ui::RectF(popupLeft, (bounds.height - kPopupHeight) / 2, popupWidth_, kPopupHeight));
    if (optionsView_) {
        // With a width of 400, two tools and the popup at 150, x is 56 and popupLeft 246, which
        // leaves 186; in a narrow tab the room stops at 0.
        const float room = std::max(popupLeft - kMargin - x, 0.0f);
        const float width = optionsWidth_ < 0 ? room : std::min(optionsWidth_, room);
        optionsView_->UI_SetLocalRectF(qelui::ui::RectF(x + kMargin, 0, width, bounds.height));
    }
}

}
