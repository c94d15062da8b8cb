// Panels are counted nodes: the workspace keeps them by id while they live and lets them go through the event loop.
#include "toolkit/qelworkspace/workspace/Workspace.h"

#include "toolkit/qelcore/utility/ConsoleLog.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelworkspace/qt/MainWindowView.h"
#include "toolkit/qelworkspace/qt/ReleaseLater.h"
#include "toolkit/qelworkspace/workspace/WorkspaceState.h"

namespace qelworkspace::workspace {

// The window is built before the members declared after it are initialised. That works because its
// constructor only stores the workspace pointer and must not call back through it.
Workspace::Workspace(bool withView) : mainWindow_(std::make_unique<TopLevelWindow>(this))
{
    if (withView) {
        view_ = qt::MakeMainWindowView(*mainWindow_);
        mainWindow_->SetView(view_.get());
    }
}

Workspace::~Workspace()
{
    // Detached first, so that no refresh reaches the view while the window is being emptied.
    mainWindow_->SetView(nullptr);
    // The panels are let go before the view, so that they go before the widgets that hold their native children.
    for (int32_t type = 0; type < kStaticInsertionTypes; ++type)
        mainWindow_->RemoveStaticElement(type, false);
    mainWindow_->SetRoot(nullptr);
    view_.reset();
    mainWindow_.reset();
    // Panels still listed here were created but not discarded with the window. Someone else may
    // hold them longer than the workspace lives, so their back pointer is cleared.
    for (const auto& [id, panel] : panels_)
        panel->workspace_ = nullptr;
}

void Workspace::RegisterTabCreator(std::unique_ptr<TabCreator> creator)
{
    if (creator) {
        const std::string type = creator->GetTabType();
        creators_[type] = std::move(creator);
    }
}

bool Workspace::UnregisterTabCreator(const std::string& tabType) { return creators_.erase(tabType) != 0; }

TabCreator* Workspace::FindCreator(const std::string& tabType) const
{
    const auto found = creators_.find(tabType);
    return found == creators_.end() ? nullptr : found->second.get();
}

qelui::vellam::SupplierInterface* Workspace::GetDrawSupplier() const
{
    return mainWindow_->GetWindowNode()->GetSupplier();
}

void Workspace::ReLayoutTopLevelWindows() { mainWindow_->Layout(); }

TabPanel* Workspace::FindTabPanel(uint32_t id) const
{
    const auto found = panels_.find(id);
    return found == panels_.end() ? nullptr : found->second;
}

std::vector<TabPanel*> Workspace::GetTabPanels() const
{
    std::vector<TabPanel*> panels;
    for (const auto& [id, panel] : panels_)
        panels.push_back(panel);
    return panels;
}

// A panel that is not the one registered under its id, such as a discarded one, is ignored. The
// last touched panel and frame are updated even when the focus stays put; a null panel leaves both
// alone. Panels in static frames do not change the last touched frame.
void Workspace::SetFocusedTabPanel(TabPanel* panel)
{
    if (panel && FindTabPanel(panel->GetID()) != panel)
        return;
    if (panel) {
        lastTouched_ = panel->GetID();
        WorkspaceFrameBase* frame = panel->GetFrame();
        if (frame && frame->GetStaticPosition() == WorkspaceFrameBase::kNotStatic)
            lastTouchedFrame_ = frame;
    }
    // Ids start at 1, so 0 can stand for no panel.
    const uint32_t id = panel ? panel->GetID() : 0;
    if (id == focused_)
        return;
    // Stored before the notification, so an override sees the new focus, and focusing the same
    // panel again from there ends early. The counted reference keeps the panel alive if the
    // override discards it.
    focused_ = id;
    const TabPanelP held = panel;
    NotifyTabPanelFocused(panel);
}

TabPanelP Workspace::CreateTabPanel(const std::string& tabType, WorkspaceFrameBase* frame)
{
    TabCreator* creator = FindCreator(tabType);
    TabPanelP panel = creator ? creator->CreateTabPanel(this, frame) : nullptr;
    // A creator's panel is refused if it was made for another workspace or if its id is already
    // listed, as when a creator hands out the same panel twice.
    if (!panel || panel->workspace_ != this || panels_.count(panel->GetID()))
        return nullptr;
    panels_[panel->GetID()] = panel.get();
    return panel;
}

// Erasing comes first: a second discard then does nothing, and lookups fail while the panel is
// being hidden. The focused id is still the old one at that point, so clearing the focus counts as
// a change and is notified. The final release is deferred because the panel's own code may be what
// asked for the discard.
void Workspace::DiscardTabPanel(const TabPanelP& panel)
{
    if (!panel || panels_.erase(panel->GetID()) == 0)
        return;
    if (panel->UI_IsShown())
        panel->UI_Show(false);
    panel->workspace_ = nullptr;
    if (focused_ == panel->GetID())
        SetFocusedTabPanel(nullptr);
    qt::ReleaseLater(panel);
}

namespace {

const char* const kBusy = "panels are saving or loading their state";

}

// The flag is set by PanelStateScope. SaveState and LoadState both ask here first, so a panel
// cannot start a nested save or load from its own state callbacks.
bool Workspace::RefusedWhileTelling(const char* what) const
{
    if (panelStates_)
        qelcore::utility::WriteConsoleLogLine(std::string(what) + ": " + kBusy);
    return panelStates_;
}

bool Workspace::SaveState(qelcore::proplist::PropList& state) const
{
    if (RefusedWhileTelling("Workspace layout not saved"))
        return false;
    SaveWorkspaceState(*this, state);
    return true;
}

bool Workspace::LoadState(const qelcore::proplist::PropList& state, std::string& reason)
{
    if (RefusedWhileTelling("Workspace layout not loaded")) {
        reason = kBusy;
        return false;
    }
    return LoadWorkspaceState(*this, state, reason);
}

}
