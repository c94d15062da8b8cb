// Windows: the node side of a native window, its focus, its child windows and its visible rectangle.
#include "toolkit/qelui/ui/OS_Window.h"

#include "toolkit/qelui/qt/NativeChild.h"
#include "toolkit/qelui/qt/WindowHost.h"
#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/vellam/Vellam.h"

namespace qelui::ui {

// Ties a node tree to a native widget through a host: changes of frame, visibility, title and
// focus go from the node to the host, and a size the host reports comes back to the node. Child
// windows are placed inside the widget of the window above and aligned again after that window
// paints, while other kinds use their own frame. Keyboard focus is kept by the outermost window of
// a chain of child windows and is checked again whenever it is read.
UI_Window::~UI_Window() = default;

// Keeps the owner chain free of loops. If A owns B, asking A to take B as its owner finds A above
// B and changes nothing. Null clears the owner.
void UI_Window::SetOwner(UI_Window* owner)
{
    for (const UI_Window* above = owner; above; above = above->GetOwner()) {
        if (above == this)
            return;
    }
    owner_ = owner;
    ownerLife_ = owner ? owner->life_.Watched() : qelcore::utility::Lifetime::Watch();
}

OS_Window::OS_Window(vellam::SupplierInterface* supplier, Kind kind)
    : kind_(kind), supplier_(supplier ? supplier : UI_NodeManager::Get()->GetOSDrawSupplier())
{
    MarkAsOSWindow();
    host_ = std::make_unique<WindowHost>(*this);
    // Windows of their own appear when shown; child windows follow their node.
    if (kind != Kind::Child)
        UI_Node::UI_Show(false);
}

OS_Window::~OS_Window()
{
    // The window leaves the modal windows while its host still exists.
    UI_NodeManager::Get()->PopModalWindow(this);
    host_.reset();
    // What is left of the node is no window any more.
    MarkAsOSWindow(false);
}

vellam::SupplierInterface* OS_Window::GetSupplier() const { return supplier_; }

void OS_Window::UI_SetLocalRectF(const RectF& frame)
{
    UI_Node::UI_SetLocalRectF(frame);
    if (kind_ != Kind::Child) {
        host_->Place(frame);
    } else if (OS_Window* parent = UI_GetParentOSNode()) {
        // Plain nodes may lie between this window and the one above, so the frame goes through
        // global coordinates into those of the parent window.
        host_->Place(parent->UI_GlobalToLocalF(UI_LocalToGlobalF(UI_GetLocalRectF())));
    }
}

void OS_Window::HostResized(int32_t width, int32_t height)
{
    // The widget's size is the frame rounded outwards; only another size is news.
    const RectF frame = UI_GetLocalRectF(true);
    const Rect32 widget = qelcore::geom::RoundOutwards(frame);
    // Calls the base class so that the host is not placed again in answer to its own report. A
    // frame 100.4 wide at left 0 has a widget 101 wide, so a report of 101 leaves the fraction
    // alone.
    if (widget.width != width || widget.height != height)
        UI_Node::UI_SetLocalRectF(RectF(frame.left, frame.top, static_cast<float>(width), static_cast<float>(height)));
}

void OS_Window::UI_Show(bool show)
{
    UI_Node::UI_Show(show);
    if (kind_ != Kind::Child)
        return host_->SetShown(show);
    // A child window's widget shows inside the widget of the window above it, never as a window of its own, which
    // the window system would then have to move into another.
    OS_Window* parent = UI_GetParentOSNode();
    if (parent)
        host_->Attach(static_cast<QWidget*>(parent->GetPlatformWindow()));
    // A child window without a window above stays hidden even when asked to show.
    host_->SetShown(show && UI_AreAllParentsVisible() && parent);
}

void OS_Window::UI_SetGlobalStructureRect(const Rect32& rect)
{
    UI_SetLocalRectF(RectF(static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.width),
                           static_cast<float>(rect.height)));
}

// A child's frame is relative to its parent node and has to be converted; the frame of other kinds
// is used as it is.
Rect32 OS_Window::UI_GetGlobalStructureRect() const
{
    return qelcore::geom::RoundOutwards(kind_ == Kind::Child ? UI_LocalToGlobalF(UI_GetLocalRectF())
                                                             : UI_GetLocalRectF(true));
}

void OS_Window::UI_Activate() { host_->Activate(); }

void OS_Window::UI_SetTitle(const std::u16string& title) { host_->SetTitle(title); }

std::u16string OS_Window::UI_GetTitle() const { return host_->Title(); }

void OS_Window::UI_Close()
{
    // What the window does while closing may let the last reference to it go.
    const UI_NodeP held = this;
    if (UI_NodeManager::Get()->AreCallbacksEnabled())
        UI_DuringClose();
    // Closing only hides the window, after UI_DuringClose has run.
    UI_Show(false);
}

PlatformWindow OS_Window::GetPlatformWindow(bool create) const { return host_->Widget(); }

// Starts at the parent node, because UI_GetWindow on a window gives that window itself.
OS_Window* OS_Window::UI_GetParentOSNode() const
{
    return UI_GetParentNode() ? UI_GetParentNode()->UI_GetWindow() : nullptr;
}

bool OS_Window::UI_AreAllParentsVisible() const { return !UI_GetParentNode() || UI_GetParentNode()->UI_IsVisible(); }

// The host takes the system focus even when the window's own node does not want keyboard focus.
void OS_Window::UI_SetKeyboardFocusWithOS()
{
    if (UI_WantsKeyboardFocus())
        UI_GainKeyboardFocus(kFocusChange_Program);
    host_->SetFocus();
}

bool OS_Window::UI_HandleOSEvent(OS_Event* event) { return false; }

void OS_Window::UI_Draw(vellam::Vellam& context)
{
    // The background is filled before the base class draws the children, so they lie on top of it.
    if (kind_ != Kind::Child && context.GetSurface())
        context.GetSurface()->FillRect(UI_GetLocalRectF(), GetColor(kColor_WindowBackground));
    UI_Node::UI_Draw(context);
}

// Drawing may add, move or hide nodes, so the native widgets are aligned only afterwards.
void OS_Window::PaintWindow(vellam::Vellam& context)
{
    DrawSelf(context);
    SyncChildWindows();
    NativeChild::SyncAll(this);
}

// Walks with its own list instead of recursion, so a deep tree costs no call stack. Plain nodes
// are searched further; a child window is attached, placed and shown or hidden, but not entered,
// since its own paint aligns what lies inside it. Windows of other kinds are passed over.
void OS_Window::SyncChildWindows()
{
    std::vector<UI_Node*> pending(1, this);
    while (!pending.empty()) {
        UI_Node* node = pending.back();
        pending.pop_back();
        for (auto child = node->ChildBegin(); child != node->ChildEnd(); ++child) {
            OS_Window* window = (*child)->UI_GetWindow();
            if (window == child->get() && window->kind_ == Kind::Child) {
                window->host_->Attach(host_->Widget());
                window->host_->Place(UI_GlobalToLocalF(window->UI_LocalToGlobalF(window->UI_GetLocalRectF())));
                window->host_->SetShown(window->UI_IsVisible());
            } else if (window != child->get()) {
                pending.push_back(child->get());
            }
        }
    }
}

// Reports the visible part in global coordinates, for the caller to exclude from its own drawing.
// A child window that is hidden by a parent or has no window above adds nothing.
void OS_Window::UI_GetOSControlClipRects(OSControlClipRects* rects) const
{
    if (kind_ != Kind::Child || !UI_GetParentOSNode() || !UI_AreAllParentsVisible())
        return;
    const Rect32 visible = UI_GetGlobalVisibleRect(this);
    rects->emplace_back(const_cast<OS_Window*>(this),
                        RectF(static_cast<float>(visible.left), static_cast<float>(visible.top),
                              static_cast<float>(visible.width), static_cast<float>(visible.height)));
}

// Climbs until it meets a window that is no child, or a child with no window above it.
OS_Window* OS_Window::GetFocusWindow()
{
    OS_Window* window = this;
    while (window->kind_ == Kind::Child && window->UI_GetParentOSNode())
        window = window->UI_GetParentOSNode();
    return window;
}

// The stored node may have been moved away, hidden or disabled since it was set. It then counts as
// no focus but stays stored, so it can count again later.
UI_Node* OS_Window::GetFocusNode() const
{
    UI_Node* focus = focus_.get();
    if (!focus || !UI_IsAncestorOf(focus) || !focus->UI_IsVisible() || !focus->UI_IsEnabledInTree())
        return nullptr;
    return focus;
}

// Null clears the focus. Setting the node that already has it sends no notifications.
void OS_Window::SetFocusNode(UI_Node* node, FocusChangeReason reason)
{
    const UI_NodeP old = GetFocusNode();
    if (old.get() == node)
        return;
    const UI_NodeP held = node;
    // Stored before the notifications, so a callback that asks for the focus node already gets the
    // new one. The held references keep both nodes alive through the callbacks.
    focus_ = node;
    if (old) {
        old->UI_FocusChanged(false, reason);
        old->UI_Invalidate();
    }
    if (!held)
        return;
    held->UI_FocusChanged(true, reason);
    held->UI_Invalidate();
    // A native child is synced first, and then its own widget takes the system focus. Without a
    // widget, the host takes it as for other nodes.
    if (NativeChild* native = NativeChild::Of(held.get())) {
        native->Sync();
        if (native->Widget())
            return native->Widget()->setFocus(Qt::OtherFocusReason);
    }
    // For a node inside a child window that window's host takes the system focus, although the
    // focus node is stored here.
    OS_Window* owner = held->UI_GetWindow();
    (owner && owner->kind_ == Kind::Child ? owner : this)->host_->SetFocus();
}

// Cuts the window's global frame by each clipping ancestor except the root: a window from 0 to 100
// inside one that clips to 20 to 60 keeps 20 to 60. A null window gives an empty rectangle.
Rect32 UI_GetGlobalVisibleRect(const OS_Window* window)
{
    if (!window)
        return {};
    RectF visible = window->UI_LocalToGlobalF(window->UI_GetLocalRectF());
    for (const UI_Node* node = window->UI_GetParentNode(); node; node = node->UI_GetParentNode()) {
        if (node->UI_GetClipToSelfEnabled() && node->UI_GetParentNode())
            visible = visible.Intersect(node->UI_LocalToGlobalF(node->UI_GetLocalRectF()));
    }
    return qelcore::geom::RoundOutwards(visible);
}

// Containers and popups.

OS_ViewContainer::OS_ViewContainer(bool ownWindow, vellam::SupplierInterface* supplier)
    : OS_Window(supplier, ownWindow ? Kind::Popup : Kind::Child)
{
}

OS_ViewContainer::~OS_ViewContainer() = default;

OS_PopupViewContainer::OS_PopupViewContainer() : OS_ViewContainer(true) {}

OS_PopupViewContainer::~OS_PopupViewContainer() = default;

// The container is a child-kind window, so this adapter can sit among plain nodes and still carry
// a native widget.
UI_OSSubViewAdapter::UI_OSSubViewAdapter() : container_(new OS_ViewContainer(false)) { ChildPushBack(container_); }

UI_OSSubViewAdapter::~UI_OSSubViewAdapter() = default;

void UI_OSSubViewAdapter::UI_SetLocalRectF(const RectF& frame)
{
    UI_Node::UI_SetLocalRectF(frame);
    // The container fills the adapter, so its origin is 0, 0 in the adapter's coordinates. The
    // call also places the container's host.
    container_->UI_SetLocalRectF(RectF(0, 0, frame.width, frame.height));
}

OS_PopupWindow::OS_PopupWindow(vellam::SupplierInterface* supplier) : OS_Window(supplier, Kind::Popup)
{
    UI_SetWantsKeyboardFocus(true);
}

OS_PopupWindow::~OS_PopupWindow() = default;

}
