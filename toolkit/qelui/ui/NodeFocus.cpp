// Keyboard focus of nodes, kept by their top-level window.
#include "toolkit/qelui/ui/UI_Node.h"

#include "toolkit/qelui/ui/NodeExtras.h"
#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

namespace qelui::ui {

namespace {

// Gives, checks and announces keyboard focus for a node, with the focus itself stored in the
// window that GetFocusWindow finds; a node outside any window can neither gain nor have it.
OS_Window* focusWindow(const UI_Node* node)
{
    OS_Window* window = node->UI_GetWindow();
    return window ? window->GetFocusWindow() : nullptr;
}

}

bool UI_Node::UI_GainKeyboardFocus(FocusChangeReason reason)
{
    OS_Window* window = focusWindow(this);
    // GetFocusNode tests visibility and enabling again when read, so a node failing here would not
    // count as focused anyway.
    if (!window || !UI_WantsKeyboardFocus() || !UI_IsVisible() || !UI_IsEnabledInTree())
        return false;
    window->SetFocusNode(this, reason);
    return true;
}

bool UI_Node::UI_HasKeyboardFocus(bool orDescendant) const
{
    const OS_Window* window = focusWindow(this);
    const UI_Node* focus = window ? window->GetFocusNode() : nullptr;
    return focus && (focus == this || (orDescendant && UI_IsAncestorOf(focus)));
}

void UI_Node::UI_FocusChanged(bool gained, FocusChangeReason reason)
{
    if (extras_ && extras_->focusChanged && UI_NodeManager::Get()->AreCallbacksEnabled()) {
        // The function may replace itself in the extras while it runs, so a local copy is called.
        const FocusChangedFunction held = extras_->focusChanged;
        held(this, reason);
    }
}

}
