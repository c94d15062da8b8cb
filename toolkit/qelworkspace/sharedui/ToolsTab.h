// The tools tab: a row of tool buttons of which one is the active tool, separators between groups, the options
// view of the tools, and at the right end the popup of the workspace's layouts.
#pragma once

#include "toolkit/qelui/controls/UI_Popup.h"
#include "toolkit/qelworkspace/sharedui/ToolMap.h"
#include "toolkit/qelworkspace/workspace/TabPanel.h"

#include <vector>

namespace qelworkspace::workspace {
class Manager;
}

namespace qelworkspace::sharedui {

class ToolsTab : public workspace::TabPanel {
public:
    static constexpr float kDefaultWorkspacePopupWidth = 150;

    // The manager gives the layouts of the popup; without one the popup is empty.
    ToolsTab(workspace::Manager* manager, workspace::Workspace* workspace, workspace::WorkspaceFrameBase* frame,
             const std::string& tabType, const std::u16string& displayName);
    ~ToolsTab() override;

    // Puts the button at the end of the row (the tool map does this for its buttons).
    void AddToolButton(const ToolPictureButtonP& button);
    void AddSeparator();
    // -1 while no tool was active.
    int32_t GetActiveToolID() const { return activeTool_; }
    int32_t GetPreviouslyActiveToolID() const { return previousTool_; }
    // Turns the button on and every other off; its tool is the active one.
    void SetActiveTool(ToolPictureButton* button);

    void ShowWorkspacePopup(bool show);
    qelui::controls::UI_Popup* GetWorkspacePopup() const { return popup_.get(); }
    float GetWorkSpacePopupWidth() const { return popupWidth_; }
    void SetWorkspacePopupWidth(float width);
    // The manager's layouts, the current one chosen; choosing one switches to it.
    void FillWorkspacePopup();

    // A width of -1 gives the view the room between the tools and the popup.
    void SetToolOptionsView(const boost::intrusive_ptr<qelui::ui::UI_SubView>& view, float width);
    void SetToolWidthHeight(float width, float height);

    void UI_SizeChanged(const qelui::ui::RectF& bounds) override;
    void UI_Show(bool show) override;
    // As wide as the row, as high as a tool with a margin.
    void DoGetSnapSizes(std::vector<workspace::Point32>& sizes) override;

private:
    struct Item {
        ToolPictureButtonP button;
    };
    void Arrange();
    void WorkspaceChosen();
    float RowWidth() const;

    workspace::Manager* manager_;
    std::vector<Item> items_;
    boost::intrusive_ptr<qelui::controls::UI_Popup> popup_;
    boost::intrusive_ptr<qelui::ui::UI_SubView> optionsView_;
    float optionsWidth_ = -1;
    float popupWidth_ = kDefaultWorkspacePopupWidth;
    float toolWidth_ = 24;
    float toolHeight_ = 24;
    int32_t activeTool_ = -1;
    int32_t previousTool_ = -1;
    bool filling_ = false;
};

}
