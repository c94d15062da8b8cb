// Layout of a window and the panels it shows: the front tab of every shown frame and every static element with room.
#include "toolkit/qelworkspace/workspace/TopLevelWindow.h"

#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/vellam/Vellam.h"
#include "toolkit/qelworkspace/workspace/Workspace.h"
#include "toolkit/qelworkspace/workspace/WorkspaceBorderElement.h"

#include <algorithm>

namespace qelworkspace::workspace {

namespace {

// The client area: a child window that the view places, filled with the window background.
class ClientAreaNode : public qelui::ui::OS_Window {
public:
    ClientAreaNode() : OS_Window(nullptr, Kind::Child) {}
    void UI_Draw(qelui::vellam::Vellam& context) override
    {
        // The background is filled first so that what the base class draws lands on top of it. A
        // context without a surface skips the fill but still reaches the base.
        if (context.GetSurface())
            context.GetSurface()->FillRect(UI_GetLocalRectF(), qelui::ui::GetColor(qelui::ui::kColor_WindowBackground));
        OS_Window::UI_Draw(context);
    }
};

// GetStaticElementType answers by reference, so the empty answer for an unknown insertion type
// needs a string that outlives the call.
const std::string kNoType;

}

TopLevelWindowView::~TopLevelWindowView() = default;

TopLevelWindow::TopLevelWindow(Workspace* workspace) : workspace_(workspace), node_(new ClientAreaNode) {}

// Both steps hand panels back through the workspace's DiscardTabPanel, so the workspace and its
// panel map must still be alive when a window goes.
TopLevelWindow::~TopLevelWindow()
{
    for (int32_t type = 0; type < kStaticInsertionTypes; ++type)
        RemoveStaticElement(type, false);
    SetRoot(nullptr);
}

bool TopLevelWindow::HasStaticElement(int32_t insertionType) const { return GetStaticElement(insertionType) != nullptr; }

// The edge's type and frame are set before the creator is asked, so the type stays recorded even
// when no panel comes back. The caller gets a plain pointer; the frame's tab list is what keeps
// the panel alive.
TabPanel* TopLevelWindow::SetStaticElement(const std::string& tabType, int32_t insertionType, bool relayout)
{
    if (!IsStaticInsertionType(insertionType))
        return nullptr;
    StaticElement& element = statics_[static_cast<size_t>(insertionType)];
    // Only a live panel counts as present. An edge that holds the type without a panel gets
    // another attempt, and a match returns without a layout even if one was asked for.
    if (TabPanel* present = GetStaticElement(insertionType); present && present->GetTabType() == tabType)
        return present;
    RemoveStaticElement(insertionType, false);
    element.type = tabType;
    element.frame = std::make_unique<WorkspaceFrameBase>(insertionType);
    element.frame->SetWindow(this);
    TabPanelP panel = workspace_->CreateTabPanel(tabType, element.frame.get());
    // CreateTabPanel has already entered the panel in the workspace's map of plain pointers. A
    // panel that is no border element must therefore be discarded; just dropping the reference
    // would leave a dangling entry.
    if (panel && !dynamic_cast<WorkspaceBorderElement*>(panel.get())) {
        workspace_->DiscardTabPanel(panel);
        panel = nullptr;
    }
    if (panel)
        element.frame->InsertTab(0, panel);
    if (relayout)
        Layout();
    return panel.get();
}

void TopLevelWindow::RemoveStaticElement(int32_t insertionType, bool relayout)
{
    if (!IsStaticInsertionType(insertionType))
        return;
    StaticElement& element = statics_[static_cast<size_t>(insertionType)];
    element.type.clear();
    // The frame is moved out first, so the edge already answers null while its panels go, which
    // matters because discarding can raise a focus notification. Each pass removes the front entry
    // until the tab list is empty.
    if (std::unique_ptr<WorkspaceFrameBase> frame = std::move(element.frame)) {
        while (!frame->GetTabs().empty())
            workspace_->DiscardTabPanel(frame->RemoveTab(frame->GetTabs().front().get()));
    }
    if (relayout)
        Layout();
}

TabPanel* TopLevelWindow::GetStaticElement(int32_t insertionType) const
{
    WorkspaceFrameBase* frame = GetStaticFrame(insertionType);
    return frame ? frame->GetFrontTab() : nullptr;
}

const std::string& TopLevelWindow::GetStaticElementType(int32_t insertionType) const
{
    return IsStaticInsertionType(insertionType) ? statics_[static_cast<size_t>(insertionType)].type : kNoType;
}

WorkspaceFrameBase* TopLevelWindow::GetStaticFrame(int32_t insertionType) const
{
    return IsStaticInsertionType(insertionType) ? statics_[static_cast<size_t>(insertionType)].frame.get() : nullptr;
}

// A sorted copy must read 0, 1, 2, 3. The order {3, 1, 0, 2} passes; {0, 0, 1, 2} fails at index
// 1, where 0 stands instead of 1. An accepted order shows only at the next Layout.
bool TopLevelWindow::SetStaticElementLayoutPriority(const StaticOrder& order)
{
    StaticOrder sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int32_t type = 0; type < kStaticInsertionTypes; ++type) {
        if (sorted[static_cast<size_t>(type)] != type)
            return false;
    }
    priority_ = order;
    return true;
}

// Swaps the tree without laying it out, so the caller must call Layout afterwards. The old tree
// comes back with its frames emptied of tabs and detached from the window. The maximised frame is
// dropped first because it points into the old tree.
std::unique_ptr<LayoutNode> TopLevelWindow::SetRoot(std::unique_ptr<LayoutNode> root)
{
    maximized_ = nullptr;
    std::unique_ptr<LayoutNode> old = std::move(root_);
    root_ = std::move(root);
    ForEachNode(root_.get(), [&](LayoutNode* node) {
        if (WorkspaceFrameBase* frame = node->AsFrame())
            frame->SetWindow(this);
    });
    // The new tree is already in place here, so code run by a focus notification during the
    // discards sees the new root and not the old one.
    ForEachNode(old.get(), [&](LayoutNode* node) {
        if (WorkspaceFrameBase* frame = node->AsFrame()) {
            frame->SetWindow(nullptr);
            while (!frame->GetTabs().empty())
                workspace_->DiscardTabPanel(frame->RemoveTab(frame->GetTabs().front().get()));
        }
    });
    // The caller may destroy the returned tree at once, and the workspace's last touched frame
    // could point into it.
    workspace_->ForgetFrames();
    return old;
}

// Without a view the bounds double as the client size and are laid out at once. With one, only the
// view is told, and the client size changes through SetClientSize.
void TopLevelWindow::SetBounds(const Rect32& bounds)
{
    bounds_ = bounds;
    if (!view_)
        SetClientSize(bounds.width, bounds.height);
    else
        Refresh();
}

void TopLevelWindow::SetClientSize(int32_t width, int32_t height)
{
    clientWidth_ = std::max(width, 0);
    clientHeight_ = std::max(height, 0);
    node_->UI_SetLocalRectF(qelcore::geom::RectF(0, 0, static_cast<float>(clientWidth_), static_cast<float>(clientHeight_)));
    Layout();
}

void TopLevelWindow::UI_SetTitle(const std::u16string& title)
{
    title_ = title;
    Refresh();
}

void TopLevelWindow::UI_SetRepresentedFilename(const std::u16string& path)
{
    representedFile_ = path;
    Refresh();
}

void TopLevelWindow::ToggleFullScreenMode()
{
    fullScreen_ = !fullScreen_;
    Refresh();
}

// The last snap size counts: x for the left and right edges, y for top and bottom. A last size of
// (200, 24) gives 200 at the left but 24 at the top. No panel or no sizes gives 0, so the edge
// takes no room.
int32_t TopLevelWindow::Thickness(int32_t insertionType) const
{
    TabPanel* panel = GetStaticElement(insertionType);
    if (!panel)
        return 0;
    std::vector<Point32> sizes;
    panel->DoGetSnapSizes(sizes);
    if (sizes.empty())
        return 0;
    const bool across = insertionType == kInsertLeft || insertionType == kInsertRight;
    return across ? sizes.back().x : sizes.back().y;
}

// The steps depend on each other: the static elements fix the inner rectangle, the tree fills it,
// and only then can visibility be decided from the fresh results. The view is told last, when
// everything is settled.
void TopLevelWindow::Layout()
{
    std::array<int32_t, kStaticInsertionTypes> thickness{};
    for (int32_t type = 0; type < kStaticInsertionTypes; ++type)
        thickness[static_cast<size_t>(type)] = Thickness(type);
    inner_ = LayoutStaticElements(GetClientRect(), priority_, thickness, staticRects_);
    // Clearing the pointer, not just ignoring it, means a maximised frame that was hidden does not
    // come back maximised when it is shown again.
    if (maximized_ && !maximized_->IsVisible())
        maximized_ = nullptr;
    LayoutTree(root_.get(), inner_, maximized_);
    UpdateShownPanels();
    Refresh();
}

// Gathers the changes before making any, so UI_Show never runs while the tree or a tab list is
// being walked. The list holds counted pointers, which keep each panel alive until its turn.
void TopLevelWindow::UpdateShownPanels()
{
    std::vector<std::pair<TabPanelP, bool>> changes;
    const auto want = [&](const TabPanelP& panel, bool shown) {
        if (panel->UI_IsShown() != shown)
            changes.emplace_back(panel, shown);
    };
    for (int32_t type = 0; type < kStaticInsertionTypes; ++type) {
        if (TabPanel* panel = GetStaticElement(type))
            want(panel, !staticRects_[static_cast<size_t>(type)].IsEmpty());
    }
    ForEachNode(root_.get(), [&](LayoutNode* node) {
        if (WorkspaceFrameBase* frame = node->AsFrame()) {
            for (const TabPanelP& panel : frame->GetTabs())
                want(panel, frame->IsShown() && panel.get() == frame->GetFrontTab());
        }
    });
    // Hides come before shows, so a panel going to the back is gone before its successor appears.
    // If tab B replaces A, the list may read show B, hide A; it is reordered to hide A, show B.
    // Order within each group is kept.
    std::stable_partition(changes.begin(), changes.end(), [](const auto& change) { return !change.second; });
    for (const auto& [panel, shown] : changes)
        panel->UI_Show(shown);
}

void TopLevelWindow::Refresh()
{
    if (view_)
        view_->Refresh();
}

}
