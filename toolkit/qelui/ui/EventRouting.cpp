// Routing of input: captures, filter nodes, pre-mouse hooks root to target, bubbling, the grab, keys and focus.
#include "toolkit/qelui/ui/UI_NodeManager.h"

#include "toolkit/qelui/ui/OS_Window.h"

#include <algorithm>

namespace qelui::ui {

namespace {

// The nodes from the root down to the node, each held while the event is delivered.
std::vector<UI_NodeP> chainTo(UI_Node* node)
{
    std::vector<UI_NodeP> chain;
    for (; node; node = node->UI_GetParentNode())
        chain.emplace_back(node);
    // The parent walk collects the deepest node first. Reversed, begin() is the root, the order of
    // the pre-mouse hooks, and rbegin() is the target, the order of bubbling. A null node gives an
    // empty chain.
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// Starts from the global position each time, so localising one event for node after node adds up
// no offsets.
void localise(MouseEvent& event, const UI_Node* node)
{
    event.SetPosition(node->UI_GlobalToLocalF(event.GetGlobalPosition()));
}

}

// Reports the event as handled even when callbacks are off or the capture ignores it, so nothing
// under the pointer sees it. A capture without a node gets global coordinates.
bool UI_NodeManager::DeliverToCapture(MouseEvent& event)
{
    // The handler may end this capture or begin another. The reference keeps the old one alive and
    // lets the release below end only the capture that received it.
    const EventCaptureP held = capture_;
    const UI_NodeP node = held->GetCaptureNode();
    if (node)
        localise(event, node.get());
    else
        event.SetPosition(event.GetGlobalPosition());
    if (callbacksEnabled_)
        held->UI_DoMouseEvent(event);
    if (event.GetAction() == kMouseAction_Up) {
        grab_ = nullptr;
        if (capture_ == held)
            EndInputCapture(false);
    }
    return true;
}

// True only when the capture has just been cancelled here, and the caller then routes the event as
// if there were none. A capture without a node cannot be lost this way.
bool UI_NodeManager::CaptureLost()
{
    const UI_Node* node = capture_ ? capture_->GetCaptureNode() : nullptr;
    if (!node || node->UI_GetWindow())
        return false;
    // The capture's node left every window (its window may have gone mid-drag): the capture is cancelled.
    EndInputCapture(true);
    return true;
}

// The first taker wins: capture, then filters, then pre-mouse hooks, then handlers from the target
// upwards.
bool UI_NodeManager::RouteMouseEvent(UI_Node* root, MouseEvent& event)
{
    const UI_NodeP heldRoot = root;
    if (capture_ && !CaptureLost())
        return DeliverToCapture(event);
    const bool pressing = event.GetAction() == kMouseAction_Down;
    // A press starts a new grab; a grab whose node left this tree ends.
    if (pressing || (grab_ && grab_->UI_GetRootNode() != root))
        grab_ = nullptr;
    // After a press on A and a drag over B, moves and the release still go to A, while the wheel
    // goes to B.
    const bool grabbed = grab_ && !pressing && event.GetAction() != kMouseAction_Wheel;
    UI_Node* hit = root->UI_FindNodeAt(event.GetGlobalPosition());
    if (event.GetAction() != kMouseAction_Wheel)
        mouseOver_ = hit;
    // Takes its own reference before the release clears the grab, so the grabbing node still gets
    // that release.
    const UI_NodeP target = grabbed ? grab_ : hit;
    if (event.GetAction() == kMouseAction_Up)
        grab_ = nullptr;
    if (!target)
        return false;
    const std::vector<UI_NodeP> chain = chainTo(target.get());

    // Focus moves before any filter or handler sees the press. The nearest enabled node that wants
    // focus is asked, and the search stops there whatever it answers.
    if (pressing) {
        for (auto node = chain.rbegin(); node != chain.rend(); ++node) {
            if ((*node)->UI_WantsKeyboardFocus() && (*node)->UI_IsEnabledInTree()) {
                (*node)->UI_GainKeyboardFocus(kFocusChange_Mouse);
                break;
            }
        }
    }

    // Filters may come and go while one runs. The copy keeps the loop valid, and a filter is
    // looked up in the live list before its pointer is used; one added meanwhile waits for the
    // next event.
    const std::vector<UI_Node*> filters = filterNodes_;
    for (UI_Node* filter : filters) {
        if (std::find(filterNodes_.begin(), filterNodes_.end(), filter) == filterNodes_.end())
            continue;
        if (!filter->UI_IsVisible() || !filter->UI_IsEnabledInTree())
            continue;
        const UI_NodeP held = filter;
        localise(event, filter);
        if (filter->UI_FilterMouseEvent(target.get(), event))
            return true;
    }
    // A disabled node ends this walk, whereas bubbling only skips it, so an enabled ancestor can
    // still handle the event.
    for (const UI_NodeP& node : chain) {
        if (!node->UI_IsEnabledInTree())
            break;
        localise(event, node.get());
        if (node->UI_DoPreMouseEvent(target.get(), event))
            return true;
    }
    for (auto node = chain.rbegin(); node != chain.rend(); ++node) {
        if (!(*node)->UI_IsEnabledInTree())
            continue;
        localise(event, node->get());
        if ((*node)->UI_DoMouseEvent(target.get(), event)) {
            // A node that began a capture with the press gets the rest through it.
            if (pressing && !capture_)
                grab_ = node->get();
            return true;
        }
    }
    // A press that no node handles grabs the node pressed all the same: its moves and release go there.
    if (pressing && !capture_)
        grab_ = target.get();
    return false;
}

// Uses the same precedence as mouse events. A capture answers alone: if it declines, no node is
// asked.
bool UI_NodeManager::RouteCursorQuery(UI_Node* root, const PointF& point, uint8_t modifiers)
{
    if (capture_) {
        const EventCaptureP held = capture_;
        const UI_Node* node = held->GetCaptureNode();
        return callbacksEnabled_ && held->UI_DoCursor(node ? node->UI_GlobalToLocalF(point) : point, modifiers);
    }
    UI_Node* start = grab_ ? grab_ : root->UI_FindNodeAt(point);
    const std::vector<UI_NodeP> chain = chainTo(start);
    for (auto node = chain.rbegin(); node != chain.rend(); ++node) {
        if ((*node)->UI_DoCursor((*node)->UI_GlobalToLocalF(point), modifiers))
            return true;
    }
    return false;
}

bool UI_NodeManager::DeliverKeyToCapture(const KeyboardEvent& event)
{
    const EventCaptureP held = capture_;
    if (callbacksEnabled_)
        held->UI_DoKeyboardEvent(event);
    return true;
}

bool UI_NodeManager::RouteKeyEvent(OS_Window* window, const KeyboardEvent& event)
{
    // CaptureLost may end the capture, so it has to run before the capture is asked about keyboard
    // events.
    if (capture_ && !CaptureLost() && !capture_->ShouldIgnoreKeyboardEvents())
        return DeliverKeyToCapture(event);
    const UI_NodeP heldWindow = window;
    UI_Node* focus = window->GetFocusNode();
    // Without a focus node the key starts at the window, and the target passed along is null.
    return DeliverKeyUpwards(focus, focus ? focus : window, event);
}

bool UI_NodeManager::RouteKeyEventFrom(UI_Node* node, const KeyboardEvent& event)
{
    if (capture_ && !CaptureLost() && !capture_->ShouldIgnoreKeyboardEvents())
        return DeliverKeyToCapture(event);
    return DeliverKeyUpwards(node, node, event);
}

// The key router is the last resort, asked only after each enabled node up to the root has
// declined.
bool UI_NodeManager::DeliverKeyUpwards(UI_Node* target, UI_Node* from, const KeyboardEvent& event)
{
    const std::vector<UI_NodeP> chain = chainTo(from);
    for (auto node = chain.rbegin(); node != chain.rend(); ++node) {
        if ((*node)->UI_IsEnabledInTree() && (*node)->UI_DoKeyboardEvent(target, event))
            return true;
    }
    return keyRouter_ && callbacksEnabled_ && keyRouter_(event);
}

namespace {

// Lists a parent before its children and siblings in child order. A hidden or disabled node drops
// its whole subtree.
void collectFocusable(UI_Node* node, std::vector<UI_Node*>& out)
{
    if (!node->UI_IsShown() || node->UI_IsDisabled())
        return;
    if (node->UI_WantsKeyboardFocus())
        out.push_back(node);
    for (auto child = node->ChildBegin(); child != node->ChildEnd(); ++child)
        collectFocusable(child->get(), out);
}

}

bool UI_NodeManager::MoveFocus(OS_Window* window, bool forward)
{
    std::vector<UI_Node*> order;
    for (auto child = window->ChildBegin(); child != window->ChildEnd(); ++child)
        collectFocusable(child->get(), order);
    if (order.empty())
        return false;
    const auto current = std::find(order.begin(), order.end(), window->GetFocusNode());
    size_t next = 0;
    // When the focus is absent or not in the list, Tab starts at the first node and back-tab at
    // the last.
    if (current == order.end())
        next = forward ? 0 : order.size() - 1;
    else if (forward)
        next = (static_cast<size_t>(current - order.begin()) + 1) % order.size();
    else
        next = (static_cast<size_t>(current - order.begin()) + order.size() - 1) % order.size();
    return order[next]->UI_GainKeyboardFocus(forward ? kFocusChange_Tab : kFocusChange_BackTab);
}

}
