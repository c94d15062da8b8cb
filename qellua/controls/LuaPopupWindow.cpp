// The popup window's hooks into its bound script functions.
#include "qellua/controls/LuaPopupWindow.h"

#include "qellua/ScriptCalls.h"
#include "qellua/ui/BinderyCalls.h"
#include "qellua/ui/EventValues.h"
#include "qellua/ui/TextArguments.h"
#include "qellua/ui/WrapperFactory.h"

#include "toolkit/qelui/controls/HoldWhileCalling.h"

#include <string_view>
#include <utility>

namespace qellua::ui {

namespace {

// The function, its arguments and the keyboard event's fields.
constexpr int kStackRoom = 8;

// Reads a field of the table on top and pops it again, so the table is back on top for the next
// call. A missing field is nil and reads as false.
bool BooleanField(lua_State* L, const char* name)
{
    lua_getfield(L, -1, name);
    const bool value = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return value;
}

}

LuaPopupWindow::LuaPopupWindow(lua_State* L, qelui::vellam::SupplierInterface* supplier, bool flag)
    : OS_PopupWindow(supplier), LuaBindery(L), flag_(flag)
{
}

LuaPopupWindow::~LuaPopupWindow() = default;

// Defined here and not in the header, which works because the callers of this private template are
// all in this file.
template <typename Push, typename Read>
bool LuaPopupWindow::CallOperation(const char* name, int results, Push&& push, Read&& read)
{
    // The function may drop the last reference to the window.
    const qelui::controls::HoldWhileCalling held(this);
    return ui::CallBoundOperationFor(*this, name, kStackRoom, results, std::forward<Push>(push),
                                     std::forward<Read>(read));
}

bool LuaPopupWindow::UI_DoKeyboardEvent(qelui::ui::UI_Node* target, const qelui::ui::KeyboardEvent& event)
{
    // CallOperation's own hold ends when it returns, but the fallback below still uses the window,
    // so a second one spans the whole method.
    const qelui::controls::HoldWhileCalling held(this);
    bool handled = false;
    CallOperation(
        "uiKeyboardEvent", 1,
        [&](lua_State* L) {
            // The factory may push nothing; counting its result keeps the argument count equal to
            // what is on the stack.
            const int control = LuaControlWrapperFactory(qelui::ui::UI_NodeP(target), L) ? 1 : 0;
            return control + PushKeyboardEventToLua(L, event);
        },
        // A failure's message counts as true.
        [&](lua_State* L, bool) { handled = lua_toboolean(L, -1) != 0; });
    // With no function bound, handled is still false and the window's own handling runs.
    return handled || OS_PopupWindow::UI_DoKeyboardEvent(target, event);
}

void LuaPopupWindow::UI_ActivationChanged(qelui::ui::WindowActivation activation)
{
    CallOperation(
        "UI_ActivationChanged", 0,
        [activation](lua_State* L) {
            // The same numbers that SetPopupWindowConstants gives to scripts as kWindowActivation
            // constants.
            lua_pushnumber(L, activation);
            return 1;
        },
        [](lua_State*, bool) {});
}

void LuaPopupWindow::UI_DuringClose()
{
    CallOperation("duringClose", 0, [](lua_State*) { return 0; }, [](lua_State*, bool) {});
}

bool LuaPopupWindow::DoHandleCommand(int32_t commandId)
{
    bool handled = false;
    CallOperation(
        "cmdHandler", 1,
        [commandId](lua_State* L) {
            lua_pushinteger(L, commandId);
            return 1;
        },
        [&](lua_State* L, bool succeeded) {
            // Stricter than the keyboard event: the call must succeed and return a real boolean.
            // The error message of a failed call, a string, would otherwise count as true, and so
            // would a returned 0.
            handled = succeeded && lua_isboolean(L, -1) && lua_toboolean(L, -1) != 0;
        });
    return handled;
}

// The three outputs keep the caller's values unless the function returns a table whose isHandled
// is true.
bool LuaPopupWindow::DoCommandEnabled(int32_t commandId, bool& enabled, bool& checked, std::u16string& displayText)
{
    bool handled = false;
    CallOperation(
        "cmdEnablement", 1,
        [commandId](lua_State* L) {
            lua_pushinteger(L, commandId);
            return 1;
        },
        [&](lua_State* L, bool succeeded) {
            if (!succeeded || !lua_istable(L, -1))
                return;
            handled = BooleanField(L, "isHandled");
            if (!handled)
                return;
            enabled = BooleanField(L, "isEnabled");
            checked = BooleanField(L, "isChecked");
            // Left on the stack above the table; CallOperation restores the stack after this
            // reader.
            lua_getfield(L, -1, "newDisplayString");
            size_t length = 0;
            // A number is accepted as text too. A missing string leaves displayText as it was, and
            // the explicit length keeps any zero bytes inside the text.
            if (const char* text = lua_isstring(L, -1) ? lua_tolstring(L, -1, &length) : nullptr)
                displayText = qelcore::utility::UTF8to16(std::string_view(text, length));
        });
    return handled;
}

}
