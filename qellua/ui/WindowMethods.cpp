// The methods of top-level windows: the frame on the screen, the owner and activation.
#include "qellua/ui/MethodTables.h"

#include "qellua/ValueConverters.h"
#include "qellua/ui/MethodFrame.h"

#include "toolkit/qelui/ui/OS_Window.h"

namespace qellua::ui {

namespace {

using qelui::ui::OS_Window;
using qelui::ui::UI_Window;

int UI_SetGlobalStructureRect(lua_State* L)
{
    return ControlMethod<OS_Window>(L, [L](OS_Window& window) {
        qelcore::geom::Rect32 rect{};
        vellam::GetRect32FromLua(L, 2, rect);
        window.UI_SetGlobalStructureRect(rect);
        return 0;
    });
}

int UI_GetGlobalStructureRect(lua_State* L)
{
    return ControlMethod<OS_Window>(
        L, [L](OS_Window& window) { return vellam::PushRect32ToLua(L, window.UI_GetGlobalStructureRect()); });
}

// The window of a control userdata in argument 2; null for anything else, a userdata without wrapper or node
// included.
UI_Window* OwnerArgument(lua_State* L)
{
    if (lua_type(L, 2) != LUA_TUSERDATA)
        return nullptr;
    LuaControlWrapperBase* wrapper = GetControlUserData(L, 2);
    return wrapper ? CheckedNodeCast<UI_Window>(wrapper->GetNode().get()) : nullptr;
}

int SetOwner(lua_State* L)
{
    return ControlMethod<OS_Window>(L, [L](OS_Window& window) {
        window.SetOwner(OwnerArgument(L));
        return 0;
    });
}

int UI_Activate(lua_State* L)
{
    return ControlMethod<OS_Window>(L, [](OS_Window& window) {
        window.UI_Activate();
        return 0;
    });
}

}

const luaL_Reg windowMethods[] = {
    {"UI_SetGlobalStructureRect", UI_SetGlobalStructureRect},
    {"UI_GetGlobalStructureRect", UI_GetGlobalStructureRect},
    {"SetOwner", SetOwner},
    {"UI_Activate", UI_Activate},
    {nullptr, nullptr},
};

}
