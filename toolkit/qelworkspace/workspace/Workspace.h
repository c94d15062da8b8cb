// The docking workspace: tab creators by type, the main window, every panel by its id, the focused and the last
// touched panel, and the whole layout as a property list.
#pragma once

#include "toolkit/qelcore/proplist/PropList.h"
#include "toolkit/qelworkspace/workspace/TabCreator.h"
#include "toolkit/qelworkspace/workspace/TopLevelWindow.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qelui::vellam {
class SupplierInterface;
}

namespace qelworkspace::workspace {

class Workspace {
public:
    // Without a view the workspace lays out and keeps its panels but shows nothing.
    explicit Workspace(bool withView = true);
    virtual ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // A creator of a type already known replaces the old one.
    void RegisterTabCreator(std::unique_ptr<TabCreator> creator);
    bool UnregisterTabCreator(const std::string& tabType);
    TabCreator* FindCreator(const std::string& tabType) const;

    TopLevelWindow* GetMainTopLevelWindow() const { return mainWindow_.get(); }
    qelui::vellam::SupplierInterface* GetDrawSupplier() const;
    void ReLayoutTopLevelWindows();

    // The live panel of the id, or null (also for a closed panel, whose id is never given again).
    TabPanel* FindTabPanel(uint32_t id) const;
    // Live panels in the order of their ids.
    std::vector<TabPanel*> GetTabPanels() const;

    TabPanel* GetFocusedTabPanel() const { return FindTabPanel(focused_); }
    // Focuses the live panel (null: none); it becomes the last touched one.
    void SetFocusedTabPanel(TabPanel* panel);
    TabPanel* GetLastTouchedTabPanel() const { return FindTabPanel(lastTouched_); }
    // The frame of the tree that held the last touched panel, or null.
    WorkspaceFrameBase* GetLastTouchedFrame() const { return lastTouchedFrame_; }

    // A panel of the type from its creator, for the frame; null without a creator or when it made none.
    TabPanelP CreateTabPanel(const std::string& tabType, WorkspaceFrameBase* frame);
    // The panel is let go: hidden, no longer found, and released once the event loop is back.
    void DiscardTabPanel(const TabPanelP& panel);
    uint32_t TakeNextPanelID() { return nextId_++; }

    // The name the layout is saved under.
    const std::u16string& GetWorkspaceName() const { return name_; }
    void SetWorkspaceName(const std::u16string& name) { name_ = name; }
    // The layout and every panel's saved state; false, logged, while panels are being told to save or load their
    // state (a panel asking for a save or load then is refused).
    bool SaveState(qelcore::proplist::PropList& state) const;
    // Replaces the layout with the state's; false with the reason (and nothing changed) when it is no layout or
    // panels are being told to save or load their state.
    bool LoadState(const qelcore::proplist::PropList& state, std::string& reason);

    // While one lives, panels are being told to save or load their state: the layout stays as it is.
    class PanelStateScope {
    public:
        explicit PanelStateScope(const Workspace& workspace) : workspace_(workspace), outer_(workspace.panelStates_)
        {
            workspace_.panelStates_ = true;
        }
        ~PanelStateScope() { workspace_.panelStates_ = outer_; }
        PanelStateScope(const PanelStateScope&) = delete;
        PanelStateScope& operator=(const PanelStateScope&) = delete;

    private:
        const Workspace& workspace_;
        bool outer_;
    };
    bool IsTellingPanelStates() const { return panelStates_; }
    // True, logged as "WHAT: ...", while panels are being told to save or load their state: what a panel asks
    // for then that would tell panels again (a save, a load, a close that saves the closing panel) is refused.
    bool RefusedWhileTelling(const char* what) const;
    // What the state keeps besides the layout, written back as it was read.
    const qelcore::proplist::PropList& GetInstanceData() const { return instanceData_; }
    void SetInstanceData(const qelcore::proplist::PropList& data) { instanceData_ = data; }
    // The last touched frame went with the tree it was in.
    void ForgetFrames() { lastTouchedFrame_ = nullptr; }

protected:
    // The focused panel changed (to null: none).
    virtual void NotifyTabPanelFocused(TabPanel* panel) {}

private:
    std::map<std::string, std::unique_ptr<TabCreator>> creators_;
    std::map<uint32_t, TabPanel*> panels_;
    std::unique_ptr<TopLevelWindow> mainWindow_;
    std::unique_ptr<TopLevelWindowView> view_;
    uint32_t nextId_ = 1;
    uint32_t focused_ = 0;
    uint32_t lastTouched_ = 0;
    WorkspaceFrameBase* lastTouchedFrame_ = nullptr;
    std::u16string name_;
    qelcore::proplist::PropList instanceData_;
    mutable bool panelStates_ = false;
};

}
