// Scene nodes and captures that print what they receive.
#include "toolkit/scene/SceneNode.h"

#include "toolkit/qelui/vellam/Vellam.h"

#include <cstdio>

namespace toolkit::scene {

using namespace qelui::ui;

// Any action without a case of its own prints as "move", so the result is never null.
const char* ActionName(MouseAction action)
{
    switch (action) {
    case kMouseAction_Down: return "down";
    case kMouseAction_Up: return "up";
    case kMouseAction_Wheel: return "wheel";
    default: return "move";
    }
}

std::string Coordinate(float value)
{
    char text[32];
    // Adding 0.0 turns a negative zero into a plain one, so -0.0f prints as "0.00".
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value) + 0.0);
    return text;
}

std::string KeyName(const KeyboardEvent& event)
{
    // The lookup below uses the key code itself as the index, so the order here must follow the
    // codes up to kKey_Escape.
    static const char* const names[] = {
        nullptr, "Space", "Backspace", "Tab", "Return", "Enter", "Escape",
    };
    static const std::pair<int32_t, const char*> more[] = {
        {kKey_Insert, "Insert"}, {kKey_Delete, "Delete"}, {kKey_Home, "Home"}, {kKey_End, "End"},
        {kKey_PageUp, "PageUp"}, {kKey_PageDown, "PageDown"}, {kKey_Left, "Left"}, {kKey_Right, "Right"},
        {kKey_Up, "Up"}, {kKey_Down, "Down"},
    };
    const int32_t code = event.GetKeyCode().GetValue();
    if (code > kKey_None && code <= kKey_Escape)
        return names[code];
    // Twenty-four consecutive codes count as function keys: kKey_F1 + 11 gives "F12".
    if (code >= kKey_F1 && code < kKey_F1 + 24)
        return "F" + std::to_string(code - kKey_F1 + 1);
    for (const auto& [value, name] : more) {
        if (value == code)
            return name;
    }
    const char16_t c = event.GetCharacter();
    // Only a visible ASCII character without a key code is written as itself; a blank, a control
    // character or anything from 0x7F up falls through to "key" and the code.
    if (code == kKey_None && c >= 0x21 && c < 0x7F)
        return std::string(1, static_cast<char>(c));
    return "key" + std::to_string(code);
}

SceneNode::SceneNode(std::ostream& out, std::string id, std::optional<qelui::vellam::ColorRGBA> fill)
    : out_(out), fill_(fill)
{
    UI_SetNodeID(id);
    UI_SetWantsKeyboardFocus(false);
    // The hook returns false whatever handles_ says. Print reads the node's ID when the event
    // comes, so a later change of ID shows in the output.
    UI_SetCustomPreMouseEventFunction([this](UI_Node*, const MouseEvent& event, bool&) {
        Print("pre", event);
        return false;
    });
}

void SceneNode::Print(const char* what, const MouseEvent& event) const
{
    out_ << what << ' ' << UI_GetNodeID() << ' ' << ActionName(event.GetAction()) << ' '
         << Coordinate(event.GetPosition().x) << ' ' << Coordinate(event.GetPosition().y) << '\n';
}

void SceneNode::UI_Draw(qelui::vellam::Vellam& context)
{
    // The fill goes down before the base class draws, so whatever that draws lies over the colour.
    // Without a colour or a surface only the base class draws.
    if (fill_ && context.GetSurface())
        context.GetSurface()->FillRect(UI_GetLocalRectF(), *fill_);
    UI_SubView::UI_Draw(context);
}

bool SceneNode::UI_DoMouseEvent(UI_Node* target, MouseEvent& event)
{
    Print("mouse", event);
    return handles_;
}

bool SceneNode::UI_FilterMouseEvent(UI_Node* target, MouseEvent& event)
{
    Print("filter", event);
    return handles_;
}

bool SceneNode::UI_DoKeyboardEvent(UI_Node* target, const KeyboardEvent& event)
{
    // Anything but a key going down prints nothing and counts as not handled, even on a node that
    // handles.
    if (event.GetAction() != kKeyboardAction_Down)
        return false;
    out_ << "key " << UI_GetNodeID() << ' ' << KeyName(event) << '\n';
    return handles_;
}

void SceneNode::UI_FocusChanged(bool gained, FocusChangeReason reason)
{
    out_ << "focus " << UI_GetNodeID() << (gained ? " in" : " out") << '\n';
}

void SceneCapture::UI_CaptureBegin() { node_->Out() << "capture " << node_->UI_GetNodeID() << " begin\n"; }

void SceneCapture::UI_CaptureEnd() { node_->Out() << "capture " << node_->UI_GetNodeID() << " end\n"; }

bool SceneCapture::UI_DoMouseEvent(MouseEvent& event)
{
    node_->Print("capture", event);
    // Unlike the node's own handlers, the capture takes the event even when the node's handles_ is
    // false.
    return true;
}

}
