// A window of the workspace: its static elements at the edges, its splitter tree of frames inside, its place on
// the screen, title, represented file and full-screen mode. The model decides; a view only shows it.
#pragma once

#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelworkspace/workspace/WindowLayout.h"
#include "toolkit/qelworkspace/workspace/WorkspaceFrameBase.h"

#include <array>
#include <memory>
#include <string>

namespace qelworkspace::workspace {

class Workspace;

// What shows a window: told after each layout.
class TopLevelWindowView {
public:
    virtual ~TopLevelWindowView();
    virtual void Refresh() = 0;
};

class TopLevelWindow {
public:
    explicit TopLevelWindow(Workspace* workspace);
    ~TopLevelWindow();
    TopLevelWindow(const TopLevelWindow&) = delete;
    TopLevelWindow& operator=(const TopLevelWindow&) = delete;

    Workspace* GetWorkspace() const { return workspace_; }

    // Static elements, by insertion type (0 top, 1 left, 2 bottom, 3 right); other types name none.
    bool HasStaticElement(int32_t insertionType) const;
    // Makes a panel of the type for the edge (its creator must make border elements) in place of the one there;
    // the same type there already stays. Null when none could be made.
    TabPanel* SetStaticElement(const std::string& tabType, int32_t insertionType, bool relayout);
    void RemoveStaticElement(int32_t insertionType, bool relayout);
    TabPanel* GetStaticElement(int32_t insertionType) const;
    // The type the edge holds, also when no panel of it could be made (kept for saving); empty with none.
    const std::string& GetStaticElementType(int32_t insertionType) const;
    WorkspaceFrameBase* GetStaticFrame(int32_t insertionType) const;
    // The order in which the edges take their room; false (and no change) unless it names each type once.
    bool SetStaticElementLayoutPriority(const StaticOrder& order);
    const StaticOrder& GetStaticElementLayoutPriority() const { return priority_; }
    // Of the last layout; empty when the edge shows nothing.
    const Rect32& GetStaticRect(int32_t insertionType) const { return staticRects_.at(static_cast<size_t>(insertionType)); }

    LayoutNode* GetRoot() const { return root_.get(); }
    // Answers the old tree.
    std::unique_ptr<LayoutNode> SetRoot(std::unique_ptr<LayoutNode> root);
    WorkspaceFrameBase* GetMaximizedFrame() const { return maximized_; }
    void SetMaximizedFrame(WorkspaceFrameBase* frame) { maximized_ = frame; }
    // The room the static elements leave, of the last layout.
    const Rect32& GetInnerRect() const { return inner_; }

    // The window's frame on the screen, and the size of its client area, where everything is laid out.
    const Rect32& GetBounds() const { return bounds_; }
    void SetBounds(const Rect32& bounds);
    Rect32 GetClientRect() const { return Rect32(0, 0, clientWidth_, clientHeight_); }
    // The view's client area changed size: lays out again.
    void SetClientSize(int32_t width, int32_t height);

    void UI_SetTitle(const std::u16string& title);
    const std::u16string& UI_GetTitle() const { return title_; }
    void UI_SetRepresentedFilename(const std::u16string& path);
    const std::u16string& UI_GetRepresentedFilename() const { return representedFile_; }
    void ToggleFullScreenMode();
    bool IsFullScreenMode() const { return fullScreen_; }

    // The node of the client area, which dialogs and drawing take as the window.
    qelui::ui::OS_Window* GetWindowNode() const { return node_.get(); }
    void SetView(TopLevelWindowView* view) { view_ = view; }
    TopLevelWindowView* GetView() const { return view_; }

    // Lays everything out, shows the panels in front and hides the others, then tells the view.
    void Layout();

private:
    struct StaticElement {
        std::string type;
        std::unique_ptr<WorkspaceFrameBase> frame;
    };
    int32_t Thickness(int32_t insertionType) const;
    void UpdateShownPanels();
    void Refresh();

    Workspace* workspace_;
    std::array<StaticElement, kStaticInsertionTypes> statics_;
    StaticOrder priority_{kInsertTop, kInsertLeft, kInsertBottom, kInsertRight};
    StaticRects staticRects_;
    std::unique_ptr<LayoutNode> root_;
    WorkspaceFrameBase* maximized_ = nullptr;
    Rect32 inner_;
    Rect32 bounds_;
    int32_t clientWidth_ = 0;
    int32_t clientHeight_ = 0;
    std::u16string title_;
    std::u16string representedFile_;
    bool fullScreen_ = false;
    boost::intrusive_ptr<qelui::ui::OS_Window> node_;
    TopLevelWindowView* view_ = nullptr;
};

// Whether the insertion type names an edge.
inline bool IsStaticInsertionType(int32_t insertionType) { return insertionType >= 0 && insertionType < kStaticInsertionTypes; }

}
