// A frame: the tabs it shows, the one in front, and the tabs closed in it, kept with their state for reanimation.
// A frame without a visible tab is a proxy: it keeps its place in the tree and shows nothing.
#pragma once

#include "toolkit/qelcore/proplist/PropList.h"
#include "toolkit/qelworkspace/workspace/LayoutNode.h"
#include "toolkit/qelworkspace/workspace/TabPanel.h"

#include <string>
#include <vector>

namespace qelworkspace::workspace {

class TopLevelWindow;

// A closed tab: its type, its saved state and its place among the frame's tabs.
struct HiddenTab {
    std::string type;
    qelcore::proplist::PropList state;
    int32_t place = 0;
};

class WorkspaceFrameBase : public LayoutNode {
public:
    static constexpr int32_t kNotStatic = -1;

    // A static element's frame names its insertion type.
    explicit WorkspaceFrameBase(int32_t staticPosition = kNotStatic) : staticPosition_(staticPosition) {}
    ~WorkspaceFrameBase() override;

    const std::vector<TabPanelP>& GetTabs() const { return tabs_; }
    // The front tab's index, -1 without tabs.
    int32_t GetCurrentTab() const { return tabs_.empty() ? -1 : current_; }
    TabPanel* GetFrontTab() const { return tabs_.empty() ? nullptr : tabs_[static_cast<size_t>(current_)].get(); }
    int32_t IndexOf(const TabPanel* panel) const;
    const std::vector<HiddenTab>& GetHiddenTabs() const { return hidden_; }
    int32_t GetStaticPosition() const { return staticPosition_; }
    TopLevelWindow* GetWindow() const { return window_; }

    bool IsVisible() const override { return !tabs_.empty(); }
    WorkspaceFrameBase* AsFrame() override { return this; }

    // The workspace's changes. Places outside the tabs go to the end.
    void InsertTab(int32_t place, const TabPanelP& panel);
    TabPanelP RemoveTab(TabPanel* panel);
    void SetCurrentTab(int32_t index);
    void AddHiddenTab(HiddenTab tab) { hidden_.push_back(std::move(tab)); }
    // The first closed tab of the type, taken out; false when there is none.
    bool TakeHiddenTab(const std::string& type, HiddenTab& tab);
    bool HasHiddenTab(const std::string& type) const;
    void SetWindow(TopLevelWindow* window) { window_ = window; }

private:
    std::vector<TabPanelP> tabs_;
    std::vector<HiddenTab> hidden_;
    int32_t current_ = 0;
    int32_t staticPosition_;
    TopLevelWindow* window_ = nullptr;
};

}
