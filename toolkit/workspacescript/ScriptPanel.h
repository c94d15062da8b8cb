// The panels of workspace scripts: each tells what the workspace does with it and counts its saves in "n".
#pragma once

#include "toolkit/qelworkspace/workspace/TabCreator.h"
#include "toolkit/qelworkspace/workspace/Workspace.h"
#include "toolkit/qelworkspace/workspace/WorkspaceBorderElement.h"

#include <memory>
#include <ostream>

namespace toolkit::workspacescript {

using qelworkspace::workspace::Point32;

// Where panels tell their events; quiet while a script ends.
struct EventLog {
    std::ostream& out;
    bool quiet = false;
};

class ScriptPanel : public qelworkspace::workspace::TabPanel {
public:
    ScriptPanel(std::shared_ptr<EventLog> log, qelworkspace::workspace::Workspace* workspace,
                qelworkspace::workspace::WorkspaceFrameBase* frame, const std::string& tabType);
    ~ScriptPanel() override;

    void SetSnapSizes(std::vector<Point32> sizes) { snapSizes_ = std::move(sizes); }
    float GetSaveCount() const { return saves_; }

    void UI_Show(bool show) override;
    // A colour of its own, so that a grab shows where each panel is.
    void UI_Draw(qelui::vellam::Vellam& context) override;
    void DoGetSnapSizes(std::vector<Point32>& sizes) override;
    void DoSaveStateData(qelcore::proplist::PropList* state) override;
    void DoLoadStateData(qelcore::proplist::PropList* state) override;

private:
    std::shared_ptr<EventLog> log_;
    std::vector<Point32> snapSizes_;
    qelcore::proplist::PropList kept_;
    float saves_ = 0;
};

class ScriptBorderPanel : public ScriptPanel, public qelworkspace::workspace::WorkspaceBorderElement {
public:
    using ScriptPanel::ScriptPanel;
    ~ScriptBorderPanel() override;
};

class ScriptTabCreator : public qelworkspace::workspace::TabCreator {
public:
    ScriptTabCreator(std::shared_ptr<EventLog> log, const std::string& tabType, bool border);
    qelworkspace::workspace::TabPanelP CreateTabPanel(qelworkspace::workspace::Workspace* workspace,
                                                      qelworkspace::workspace::WorkspaceFrameBase* frame) override;

private:
    std::shared_ptr<EventLog> log_;
    bool border_;
};

// The workspace of scripts, which tells each change of the focused panel.
class ScriptWorkspace : public qelworkspace::workspace::Workspace {
public:
    explicit ScriptWorkspace(std::shared_ptr<EventLog> log) : log_(std::move(log)) {}

protected:
    void NotifyTabPanelFocused(qelworkspace::workspace::TabPanel* panel) override;

private:
    std::shared_ptr<EventLog> log_;
};

}
