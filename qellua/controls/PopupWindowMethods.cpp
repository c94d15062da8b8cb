// The methods and constants of script popup windows ("qelLuaPopupWindow").
#include "qellua/controls/LuaPopupWindow.h"
#include "qellua/ui/MethodFrame.h"
#include "qellua/ui/MethodTables.h"

namespace qellua::ui {

namespace {

// Lets scripts attach functions to a popup window and make it the current command handler. A
// script binds under an operation name, which LuaPopupWindow later looks up when the event or
// command arrives. SetPopupWindowConstants supplies names for that binding, along with the
// activation values that the bound function receives.
int BindPopupWindowOperation(lua_State* L)
{
    return ControlMethod<LuaPopupWindow>(L, [L](LuaPopupWindow& window) {
        // The bindery takes the value on top.
        lua_settop(L, 3);
        window.BindOperation(L);
        return 0;
    });
}

int SetAsCommandHandler(lua_State* L)
{
    // Works on the wrapper and not on the window, because a wrapper without a node has a meaning
    // here: it passes null as the current handler.
    return WrapperMethod(L, [](LuaControlWrapperBase& wrapper) {
        const qelui::ui::UI_NodeP node = wrapper.GetNode();
        kirn::uisupport::CommandHandlerBase::SetCurrentCommandHandler(
            node ? CheckedNodeCast<LuaPopupWindow>(node.get()) : nullptr);
        return 0;
    });
}

}

const luaL_Reg popupWindowMethods[] = {
    {"BindPopupWindowOperation", BindPopupWindowOperation},
    {"SetAsCommandHandler", SetAsCommandHandler},
    {nullptr, nullptr},
};

// Expects the destination table on top of the stack and leaves it there.
void SetPopupWindowConstants(lua_State* L)
{
    // The second strings must match the names LuaPopupWindow passes to CallOperation, letter for
    // letter; a bound function under another spelling is not found.
    static const std::pair<const char*, const char*> names[] = {
        {"kUIKeyboardEvent", "uiKeyboardEvent"},
        {"kUI_ActivationChanged", "UI_ActivationChanged"},
        {"kOnCloseIfPopup", "OnCloseIfPopup"},
        {"kDuringClose", "duringClose"},
    };
    static const std::pair<const char*, qelui::ui::WindowActivation> activations[] = {
        {"kWindowActivation_ACTIVATED", qelui::ui::kWindowActivation_Activated},
        {"kWindowActivation_CLICK_ACTIVATED", qelui::ui::kWindowActivation_ClickActivated},
        {"kWindowActivation_DEACTIVATED", qelui::ui::kWindowActivation_Deactivated},
    };
    for (const auto& [field, name] : names) {
        lua_pushstring(L, name);
        // Takes the value off the stack, so the table is at -2 again on the next round.
        lua_setfield(L, -2, field);
    }
    for (const auto& [field, activation] : activations) {
        lua_pushinteger(L, activation);
        lua_setfield(L, -2, field);
    }
}

}
