// Panels are found in tree order, the main window's frames before its edges.
#include "toolkit/qelworkspace/workspace/WorkspaceUtils.h"

#include "toolkit/qelworkspace/workspace/Workspace.h"

namespace qelworkspace::workspace::WorkspaceUtils {

namespace {

// Carries out the tab commands by joining the workspace's lookup of panels with the tab lists in
// the frames. Commands on tree tabs change the frame first, then choose its front tab where one is
// brought forward, and at the end have the windows laid out again. This test tells frames of a
// window's splitter tree from edge frames, whose elements are set and removed through the window
// instead.
bool isTreeFrame(const WorkspaceFrameBase* frame)
{
    return frame && frame->GetWindow() && frame->GetStaticPosition() == WorkspaceFrameBase::kNotStatic;
}

// The first frame of the main window's tree for which the test holds, or null.
template <typename Test>
WorkspaceFrameBase* findFrame(Workspace* workspace, Test&& test)
{
    WorkspaceFrameBase* found = nullptr;
    // The walk gets no sign to stop, so it goes on after a match. Asking !found first keeps the
    // earliest frame and also keeps the test from running again, which matters for
    // FindFirstTabOfType, whose test records the panel it finds.
    ForEachNode(workspace->GetMainTopLevelWindow()->GetRoot(), [&](LayoutNode* node) {
        WorkspaceFrameBase* frame = node->AsFrame();
        if (!found && frame && test(*frame))
            found = frame;
    });
    return found;
}

// Where a new panel goes: the last touched frame, else the first visible one, else the first, else a new root.
WorkspaceFrameBase* frameForNewTab(Workspace* workspace)
{
    WorkspaceFrameBase* frame = workspace->GetLastTouchedFrame();
    if (isTreeFrame(frame))
        return frame;
    if ((frame = findFrame(workspace, [](const WorkspaceFrameBase& f) { return f.IsVisible(); })))
        return frame;
    if ((frame = findFrame(workspace, [](const WorkspaceFrameBase&) { return true; })))
        return frame;
    auto root = std::make_unique<WorkspaceFrameBase>();
    // Taken before the move, which leaves root null; the window owns the frame afterwards.
    frame = root.get();
    workspace->GetMainTopLevelWindow()->SetRoot(std::move(root));
    return frame;
}

TabPanel* reanimate(Workspace* workspace, WorkspaceFrameBase* frame, const std::string& tabType)
{
    HiddenTab tab;
    // The answer is not checked, so callers must pass a frame that has a closed tab of this type.
    // The entry is taken out first and put back if no panel can be made, so a failed try keeps the
    // state, though at the end of the closed list.
    frame->TakeHiddenTab(tabType, tab);
    const TabPanelP panel = workspace->CreateTabPanel(tabType, frame);
    if (!panel) {
        frame->AddHiddenTab(std::move(tab));
        return nullptr;
    }
    // The place dates from when the tab was closed. A tab closed at place 3 whose frame now shows
    // one tab goes to the end, at 1.
    frame->InsertTab(tab.place, panel);
    frame->SetCurrentTab(frame->IndexOf(panel.get()));
    {
        const Workspace::PanelStateScope telling(*workspace);
        panel->DoLoadStateData(&tab.state);
    }
    workspace->ReLayoutTopLevelWindows();
    return panel.get();
}

}

TabPanel* CreateOrReanimateTab(Workspace* workspace, const std::string& tabType)
{
    if (!workspace)
        return nullptr;
    int32_t index = -1;
    if (TabPanel* shown = FindFirstTabOfType(workspace, tabType, &index)) {
        shown->GetFrame()->SetCurrentTab(index);
        workspace->ReLayoutTopLevelWindows();
        return shown;
    }
    if (WorkspaceFrameBase* frame = findFrame(workspace, [&](const WorkspaceFrameBase& f) { return f.HasHiddenTab(tabType); }))
        return reanimate(workspace, frame, tabType);
    // Asked before a frame is chosen, because frameForNewTab may give the window a new root; a
    // type without a creator thus changes nothing.
    if (!workspace->FindCreator(tabType))
        return nullptr;
    WorkspaceFrameBase* frame = frameForNewTab(workspace);
    const TabPanelP panel = workspace->CreateTabPanel(tabType, frame);
    if (!panel)
        return nullptr;
    frame->InsertTab(-1, panel);
    frame->SetCurrentTab(frame->IndexOf(panel.get()));
    workspace->ReLayoutTopLevelWindows();
    return panel.get();
}

void ToggleTabState(Workspace* workspace, const std::string& tabType, bool bringToFront)
{
    int32_t index = -1;
    TabPanel* shown = workspace ? FindFirstTabOfType(workspace, tabType, &index) : nullptr;
    // A null workspace comes this way too, and CreateOrReanimateTab answers it with null.
    if (!shown) {
        CreateOrReanimateTab(workspace, tabType);
    } else if (bringToFront && shown->GetFrame()->GetFrontTab() != shown) {
        shown->GetFrame()->SetCurrentTab(index);
        workspace->ReLayoutTopLevelWindows();
    } else {
        CloseTab(workspace, shown);
    }
}

bool CloseTab(Workspace* workspace, const TabPanelP& panel)
{
    // The lookup must give back this very object, so an id that now leads nowhere or to another
    // panel is refused. The frame is used below without a null check, which relies on a panel the
    // workspace knows being in a frame.
    if (!workspace || !panel || workspace->FindTabPanel(panel->GetID()) != panel.get() || !panel->AllowClose())
        return false;
    WorkspaceFrameBase* frame = panel->GetFrame();
    TopLevelWindow* window = frame->GetWindow();
    // An edge panel goes together with its element: its state is not saved here and no closed tab
    // is left behind.
    if (frame->GetStaticPosition() != WorkspaceFrameBase::kNotStatic) {
        window->RemoveStaticElement(frame->GetStaticPosition(), true);
        return true;
    }
    // A close asked while panels save or load (a panel's own state saving among them) would tell the closing
    // panel to save again, without end when two panels close each other as they save.
    if (workspace->RefusedWhileTelling("Panel not closed"))
        return false;
    // The place must be read before RemoveTab, after which IndexOf would give -1.
    HiddenTab tab{panel->GetTabType(), {}, frame->IndexOf(panel.get())};
    {
        // No layout replaces the frame while the panel saves.
        const Workspace::PanelStateScope telling(*workspace);
        panel->DoSaveStateData(&tab.state);
    }
    // RemoveTab gives null if the panel left this frame while it was saving, and then no closed
    // entry is added here.
    if (frame->RemoveTab(panel.get()))
        frame->AddHiddenTab(std::move(tab));
    workspace->DiscardTabPanel(panel);
    workspace->ReLayoutTopLevelWindows();
    return true;
}

void ToggleToolbarTabState(Workspace* workspace, const std::string& tabType)
{
    if (!workspace)
        return;
    TopLevelWindow* window = workspace->GetMainTopLevelWindow();
    if (window->GetStaticElementType(kInsertTop) == tabType)
        window->RemoveStaticElement(kInsertTop, true);
    else
        window->SetStaticElement(tabType, kInsertTop, true);
}

bool TabIsShown(Workspace* workspace, const std::string& tabType, bool* frontMost)
{
    TabPanel* panel = workspace ? FindFirstTabOfType(workspace, tabType) : nullptr;
    if (frontMost)
        *frontMost = panel && panel->GetFrame()->GetFrontTab() == panel;
    return panel != nullptr;
}

TabPanel* FindTabFromTabPanelID(Workspace* workspace, uint32_t id) { return workspace ? workspace->FindTabPanel(id) : nullptr; }

TabPanel* FindFirstTabOfType(Workspace* workspace, const std::string& tabType, int32_t* index)
{
    if (!workspace)
        return nullptr;
    TopLevelWindow* window = workspace->GetMainTopLevelWindow();
    TabPanel* found = nullptr;
    const auto hasIt = [&](const WorkspaceFrameBase& frame) {
        for (const TabPanelP& panel : frame.GetTabs()) {
            if (panel->GetTabType() == tabType) {
                found = panel.get();
                return true;
            }
        }
        return false;
    };
    // hasIt sets found besides answering, so the frame that findFrame returns is needed only as a
    // yes or no. The edges are searched when the tree has no match, and the loop ends at the first
    // hit.
    if (!findFrame(workspace, hasIt)) {
        for (int32_t type = 0; type < kStaticInsertionTypes && !found; ++type) {
            if (WorkspaceFrameBase* frame = window->GetStaticFrame(type))
                hasIt(*frame);
        }
    }
    if (found && index)
        *index = found->GetFrame()->IndexOf(found);
    return found;
}

bool ToggleThisFrameMaximizationState(Workspace* workspace, WorkspaceFrameBase* frame)
{
    if (!workspace || !isTreeFrame(frame))
        return false;
    TopLevelWindow* window = frame->GetWindow();
    // Asking again for the frame that is already maximised restores the normal layout, and a frame
    // without tabs cannot be maximised.
    const bool maximize = window->GetMaximizedFrame() != frame && frame->IsVisible();
    window->SetMaximizedFrame(maximize ? frame : nullptr);
    window->Layout();
    return maximize;
}

bool MoveTab(Workspace* workspace, TabPanel* panel, WorkspaceFrameBase* frame, int32_t place)
{
    if (!workspace || !panel || workspace->FindTabPanel(panel->GetID()) != panel || !isTreeFrame(frame) ||
        !isTreeFrame(panel->GetFrame()))
        return false;
    // This handle keeps the panel alive while it is in neither frame.
    const TabPanelP held = panel->GetFrame()->RemoveTab(panel);
    // The place counts after the removal: within one frame showing A, B, C, moving A to place 1
    // gives B, A, C.
    frame->InsertTab(place, held);
    frame->SetCurrentTab(frame->IndexOf(panel));
    workspace->ReLayoutTopLevelWindows();
    return true;
}

}
