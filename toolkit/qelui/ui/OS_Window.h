// Windows of the operating system: the window interface, and the node that owns one native window and draws its
// tree of windowless nodes into it.
#pragma once

#include "toolkit/qelcore/utility/Lifetime.h"
#include "toolkit/qelui/ui/UI_Node.h"

#include <memory>
#include <string>

namespace qelui::vellam {
class SupplierInterface;
}

namespace qelui::ui {

// The native window behind an OS_Window, opaque to callers.
using PlatformWindow = void*;

class UI_Window {
public:
    virtual ~UI_Window();
    // The owner is not held: once it goes, the window has none. An owner that this window already owns, directly
    // or through others, is refused and the owner stays as it was.
    void SetOwner(UI_Window* owner);
    UI_Window* GetOwner() const { return ownerLife_.expired() ? nullptr : owner_; }

private:
    UI_Window* owner_ = nullptr;
    qelcore::utility::Lifetime::Watch ownerLife_;
    qelcore::utility::Lifetime life_;
};

class WindowHost;

class OS_Window : public UI_Node, public UI_Window {
public:
    enum class Kind { TopLevel, Child, Popup, Dialog };

    explicit OS_Window(vellam::SupplierInterface* supplier = nullptr, Kind kind = Kind::TopLevel);
    ~OS_Window() override;

    Kind GetKind() const { return kind_; }
    vellam::SupplierInterface* GetSupplier() const;

    // The window's frame on the screen (the client area for a top-level window).
    virtual void UI_SetGlobalStructureRect(const Rect32& rect);
    virtual Rect32 UI_GetGlobalStructureRect() const;
    virtual void UI_Activate();
    virtual void UI_ActivationChanged(WindowActivation activation) {}
    virtual void UI_DuringClose() {}
    void UI_SetTitle(const std::u16string& title);
    std::u16string UI_GetTitle() const;
    // Closes the window: UI_DuringClose, then hidden.
    void UI_Close();

    // The native window; with the flag it is made now if it does not exist yet.
    PlatformWindow GetPlatformWindow(bool create = false) const;
    // The nearest window above this one in the node tree, or null.
    OS_Window* UI_GetParentOSNode() const;
    bool UI_AreAllParentsVisible() const;
    virtual void UI_SetKeyboardFocusWithOS();
    // An event of the operating system; true when handled.
    virtual bool UI_HandleOSEvent(OS_Event* event);

    void UI_SetLocalRectF(const RectF& frame) override;
    void UI_Show(bool show) override;
    void UI_Draw(vellam::Vellam& context) override;
    void UI_GetOSControlClipRects(OSControlClipRects* rects) const override;

    // The window that keeps the keyboard focus for this one: itself, or for a child window the outermost above it.
    OS_Window* GetFocusWindow();
    // The node that has the keyboard focus in this window (the window's own tree), or null.
    UI_Node* GetFocusNode() const;
    void SetFocusNode(UI_Node* node, FocusChangeReason reason);

    // Entries of the window's widget: its paint pass, and a size the user gave it.
    void PaintWindow(vellam::Vellam& context);
    void HostResized(int32_t width, int32_t height);

    WindowHost* GetHost() const { return host_.get(); }

private:
    // Puts the native widgets of the child windows below this one where their nodes are.
    void SyncChildWindows();

    friend class WindowHost;
    Kind kind_;
    vellam::SupplierInterface* supplier_;
    std::unique_ptr<WindowHost> host_;
    UI_NodeP focus_;
};

// The visible part of the window on the screen.
Rect32 UI_GetGlobalVisibleRect(const OS_Window* window);

// A native child window placed on its node's rectangle in the window above it.
class OS_ViewContainer : public OS_Window {
public:
    // With the flag, a container of its own on the screen instead of a child.
    explicit OS_ViewContainer(bool ownWindow = false, vellam::SupplierInterface* supplier = nullptr);
    ~OS_ViewContainer() override;
};

class OS_PopupViewContainer : public OS_ViewContainer {
public:
    OS_PopupViewContainer();
    ~OS_PopupViewContainer() override;
};

// A sub view that holds a native child window and keeps it on its own rectangle.
class UI_OSSubViewAdapter : public UI_Node {
public:
    UI_OSSubViewAdapter();
    ~UI_OSSubViewAdapter() override;
    OS_ViewContainer* GetOSViewContainer() const { return container_.get(); }
    void UI_SetLocalRectF(const RectF& frame) override;

private:
    boost::intrusive_ptr<OS_ViewContainer> container_;
};

// A frameless window of its own, for menus of nodes and floating panels.
class OS_PopupWindow : public OS_Window {
public:
    explicit OS_PopupWindow(vellam::SupplierInterface* supplier);
    ~OS_PopupWindow() override;
};

}
