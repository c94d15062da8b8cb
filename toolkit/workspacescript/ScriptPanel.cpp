// Each event is one line: created, destroyed, shown, saved, loaded, focused.
#include "toolkit/workspacescript/ScriptPanel.h"

#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/vellam/Vellam.h"

namespace toolkit::workspacescript {

ScriptPanel::ScriptPanel(std::shared_ptr<EventLog> log, qelworkspace::workspace::Workspace* workspace,
                         qelworkspace::workspace::WorkspaceFrameBase* frame, const std::string& tabType)
    : TabPanel(workspace, frame, tabType, qelcore::utility::UTF8to16(tabType)), log_(std::move(log))
{
}

ScriptPanel::~ScriptPanel()
{
    // The type and the ID can still be read, because the TabPanel part is destroyed only after
    // this body. The shared log lives at least as long as the panel.
    if (!log_->quiet)
        log_->out << "destroyed " << GetTabType() << ' ' << GetID() << '\n';
}

void ScriptPanel::UI_Show(bool show)
{
    if (!log_->quiet)
        log_->out << "shown " << GetID() << ' ' << (show ? 1 : 0) << '\n';
    TabPanel::UI_Show(show);
}

void ScriptPanel::UI_Draw(qelui::vellam::Vellam& context)
{
    if (context.GetSurface()) {
        const float shade = static_cast<float>(GetID() % 5) / 8.0f;
        // The shade repeats every five IDs. Panel 3 gets 3 / 8 = 0.375 and so the colour 0.925,
        // 0.525, 0.7875. The base class draws afterwards, on top of the fill.
        context.GetSurface()->FillRect(UI_GetLocalRectF(), {0.55f + shade, 0.9f - shade, 0.6f + shade / 2, 1});
    }
    TabPanel::UI_Draw(context);
}

void ScriptPanel::DoGetSnapSizes(std::vector<Point32>& sizes) { sizes.insert(sizes.end(), snapSizes_.begin(), snapSizes_.end()); }

void ScriptPanel::DoSaveStateData(qelcore::proplist::PropList* state)
{
    // The count goes in after the kept state is copied, or the old "n" would overwrite it. Other
    // values that were loaded are passed on unchanged.
    ++saves_;
    *state = kept_;
    state->SetFloatValue("n", saves_);
    log_->out << "saved " << GetID() << ' ' << saves_ << '\n';
}

void ScriptPanel::DoLoadStateData(qelcore::proplist::PropList* state)
{
    kept_ = *state;
    // The reset lets a state without "n" count from 0. After loading an "n" of 2, the next save
    // writes 3.
    saves_ = 0;
    state->GetFloatValue("n", saves_);
    log_->out << "loaded " << GetID() << ' ' << saves_ << '\n';
}

ScriptBorderPanel::~ScriptBorderPanel() = default;

ScriptTabCreator::ScriptTabCreator(std::shared_ptr<EventLog> log, const std::string& tabType, bool border)
    : TabCreator(tabType), log_(std::move(log)), border_(border)
{
}

qelworkspace::workspace::TabPanelP ScriptTabCreator::CreateTabPanel(qelworkspace::workspace::Workspace* workspace,
                                                                    qelworkspace::workspace::WorkspaceFrameBase* frame)
{
    qelworkspace::workspace::TabPanelP panel = border_ ? new ScriptBorderPanel(log_, workspace, frame, GetTabType())
                                                       : new ScriptPanel(log_, workspace, frame, GetTabType());
    // The ID is known only once the panel is built. Unlike destroyed, shown and focused, this
    // event is told even when the log is quiet.
    log_->out << "created " << GetTabType() << ' ' << panel->GetID() << '\n';
    return panel;
}

void ScriptWorkspace::NotifyTabPanelFocused(qelworkspace::workspace::TabPanel* panel)
{
    if (!log_->quiet)
        log_->out << "focused " << (panel ? panel->GetID() : 0) << '\n';
}

}
