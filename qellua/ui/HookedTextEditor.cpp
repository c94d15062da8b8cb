// The hooked editor: notifications offered to scripts as tables, and keys passed on to the key commands.
#include "qellua/ui/HookedTextEditor.h"

#include "qellua/ScriptCalls.h"
#include "qellua/ui/BinderyCalls.h"
#include "qeltexteditor/ScintillaMessages.h"

#include "toolkit/kirn/uisupport/KeyCommandManager.h"

namespace qellua::ui {

namespace {

using qeltexteditor::UI_TextNotification;

// The table's fields in the order scripts see them set; "text" goes between modificationType and length.
void PushNotificationTable(lua_State* L, const UI_TextNotification& record)
{
    const auto setInteger = [L](const char* name, int32_t value) {
        lua_pushinteger(L, value);
        lua_setfield(L, -2, name);
    };
    lua_createtable(L, 0, 15);
    setInteger("code", record.kind);
    setInteger("position", record.position);
    setInteger("ch", record.ch);
    setInteger("modifiers", record.modifiers);
    setInteger("modificationType", record.modificationType);
    if (record.text && record.length >= 0) {
        lua_pushlstring(L, record.text, static_cast<size_t>(record.length));
        lua_setfield(L, -2, "text");
    }
    setInteger("length", record.length);
    setInteger("linesAdded", record.linesAdded);
    setInteger("line", record.line);
    setInteger("foldLevelNow", record.foldLevelNow);
    setInteger("foldLevelPrev", record.foldLevelPrev);
    setInteger("margin", record.margin);
    setInteger("x", record.x);
    setInteger("y", record.y);
    setInteger("token", record.token);
}

}

HookedTextEditor::HookedTextEditor(lua_State* L)
    : LuaBindery(L), ownIndentHandler_(new qeltexteditor::IndentHandler(this))
{
}

HookedTextEditor::~HookedTextEditor() = default;

bool HookedTextEditor::UI_DoKeyboardEvent(qelui::ui::UI_Node* target, const qelui::ui::KeyboardEvent& event)
{
    if (UI_TextEditor::UI_DoKeyboardEvent(target, event))
        return true;
    // Asked for the editing component itself, true would hand it the key too: the key goes on up the tree instead,
    // where the host asks again, and a key command that takes it keeps it from the component.
    if (target == this)
        return false;
    return RouteToKeyCommands(event);
}

bool HookedTextEditor::RouteToKeyCommands(const qelui::ui::KeyboardEvent& event)
{
    if (!(event.GetModKey() & qelui::ui::kModKey_Command))
        return false;
    if (!kirn::uisupport::KeyCommandManager::Get().RouteKeyEvent(event))
        return false;
    qelui::ui::FlushPostActionKeyEvents();
    return true;
}

void HookedTextEditor::UI_SetKeyboardFocusWithOS()
{
    OS_Window::UI_SetKeyboardFocusWithOS();
    SetFocus(true);
}

void HookedTextEditor::ShowBookmarkMargin(bool show)
{
    constexpr int32_t kBookmarkMargin = 1;
    constexpr int32_t kBookmarkMarginWidth = 16;
    SetCommand(qeltexteditor::sci::SCI_SETMARGINWIDTHN, kBookmarkMargin, show ? kBookmarkMarginWidth : 0);
}

bool HookedTextEditor::HandleModified(UI_TextNotification* notification)
{
    static const std::string name = "HandleModified";
    return ForwardToLua(notification, name) || UI_TextEditor::HandleModified(notification);
}

bool HookedTextEditor::HandleNotification(UI_TextNotification* notification)
{
    static const std::string name = "HandleNotification";
    return ForwardToLua(notification, name) || UI_TextEditor::HandleNotification(notification);
}

bool HookedTextEditor::ForwardToLua(const UI_TextNotification* notification, const std::string& name)
{
    bool handled = false;
    if (notification)
        CallBoundOperationFor(
            *this, name, 4, 1,
            [&](lua_State* main) {
                PushNotificationTable(main, *notification);
                return 1;
            },
            // A failed call's message counts as handled.
            [&](lua_State* main, bool) { handled = lua_toboolean(main, -1) != 0; });
    return handled;
}

}
