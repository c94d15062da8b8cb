// The script module "qellua.qelToolBar": filling and driving a tool-bar panel's tools.
#include "qellua/workspace/TabPanelHandle.h"

#include "qellua/ui/ControlUserData.h"
#include "qellua/ui/LuaControlWrapperBase.h"
#include "qellua/ui/MethodFrame.h"
#include "qellua/ui/ProxyMetatable.h"
#include "qellua/ui/ScriptFunctions.h"
#include "qellua/ui/TextArguments.h"
#include "qellua/workspace/LuaBackedToolsTab.h"
#include "qellua/workspace/PanelOperations.h"

namespace qellua::workspace {

namespace {

// Lets a script fill and drive a tool bar through the object that a panel handle's GetAsToolbar
// returns. The methods first resolve that object by its liveness token, and once the panel has
// gone they do nothing and return no value. Further arguments are checked only after that, so a
// wrong one raises an error only while the tool bar lives. Opening the module prepares the
// metatable and a global table of operation names.
LuaBackedToolsTab* ToolBar(lua_State* L) { return GetToolBar(*CheckTabPanelHandle(L, 1, kToolBarMetatable)); }

int32_t CheckToolId(lua_State* L, int index) { return ui::CheckInteger32(L, index); }

int Collect(lua_State* L) { return ReleaseHandleBlock(L, kToolBarMetatable); }

int AddSeparator(lua_State* L)
{
    LuaBackedToolsTab* toolBar = ToolBar(L);
    if (!toolBar)
        return 0;
    toolBar->AddSeparator();
    // True tells the script that the separator was added; a tool bar that has gone gives no value.
    lua_pushboolean(L, true);
    return 1;
}

int AddTool(lua_State* L)
{
    LuaBackedToolsTab* toolBar = ToolBar(L);
    // The count includes the object itself, so 4 means an id and two strings. With any other count
    // the call is ignored without an error.
    if (toolBar && lua_gettop(L) == 4)
        toolBar->AddTool(CheckToolId(L, 2), ui::CheckText(L, 3), ui::CheckBytes(L, 4));
    return 0;
}

int RegisterToolChangedCallback(lua_State* L)
{
    if (LuaBackedToolsTab* toolBar = ToolBar(L)) {
        // The check is on the last argument because that is the value referenced next. With no
        // callback given, the last argument is the object itself, and the check raises an error.
        luaL_checktype(L, lua_gettop(L), LUA_TFUNCTION);
        toolBar->RegisterToolChangedCallback(L, ui::ReferenceTop(L));
    }
    return 0;
}

// Taking the getter as a template argument makes each instance a plain Lua C function that needs
// no upvalue.
template <int32_t (qelworkspace::sharedui::ToolsTab::*Getter)() const>
int PushToolId(lua_State* L)
{
    LuaBackedToolsTab* toolBar = ToolBar(L);
    if (!toolBar)
        return 0;
    lua_pushinteger(L, (toolBar->*Getter)());
    return 1;
}

int SetActiveToolID(lua_State* L)
{
    if (LuaBackedToolsTab* toolBar = ToolBar(L))
        toolBar->SetActiveToolID(CheckToolId(L, 2));
    return 0;
}

int ShowWorkspacePopup(lua_State* L)
{
    // A missing argument reads as false here.
    if (LuaBackedToolsTab* toolBar = ToolBar(L))
        toolBar->ShowWorkspacePopup(lua_toboolean(L, 2) != 0);
    return 0;
}

int EnableTool(lua_State* L)
{
    if (LuaBackedToolsTab* toolBar = ToolBar(L))
        toolBar->EnableTool(CheckToolId(L, 2));
    return 0;
}

int DisableTool(lua_State* L)
{
    if (LuaBackedToolsTab* toolBar = ToolBar(L))
        toolBar->DisableTool(CheckToolId(L, 2));
    return 0;
}

int SetAllToolsEnabled(lua_State* L)
{
    // Unlike the other flags, a missing argument means true, while an explicit nil still means
    // false: SetAllToolsEnabled() enables the tools and SetAllToolsEnabled(nil) disables them.
    if (LuaBackedToolsTab* toolBar = ToolBar(L))
        toolBar->SetAllToolsEnabled(lua_isnone(L, 2) || lua_toboolean(L, 2) != 0);
    return 0;
}

int SetToolOptionsView(lua_State* L)
{
    LuaBackedToolsTab* toolBar = ToolBar(L);
    // The control is looked up only for a live tool bar, so the one null test below covers both
    // cases.
    ui::LuaControlWrapperBase* control = toolBar ? ui::FindControlUserData(L, 2) : nullptr;
    if (!control)
        return 0;
    return ui::RaiseErrorKeys(L, [&] {
        const qelui::ui::UI_NodeP node = control->GetNode();
        toolBar->SetToolOptionsView(ui::CheckedNodeCast<qelui::ui::UI_SubView>(node.get()), -1.0f);
        return 0;
    });
}

int SetToolWidthHeight(lua_State* L)
{
    LuaBackedToolsTab* toolBar = ToolBar(L);
    // Three counts the object, the width and the height; a call with only one size changes
    // nothing.
    if (toolBar && lua_gettop(L) == 3)
        toolBar->SetToolWidthHeight(static_cast<float>(luaL_checknumber(L, 2)),
                                    static_cast<float>(luaL_checknumber(L, 3)));
    return 0;
}

int SetWorkspacePopupEnablement(lua_State* L)
{
    if (LuaBackedToolsTab* toolBar = ToolBar(L))
        toolBar->SetWorkspacePopupEnablement(lua_toboolean(L, 2) != 0);
    return 0;
}

const luaL_Reg methods[] = {
    {"__gc", Collect},
    {"AddSeparator", AddSeparator},
    {"AddTool", AddTool},
    {"RegisterToolChangedCallback", RegisterToolChangedCallback},
    {"GetActiveToolID", PushToolId<&qelworkspace::sharedui::ToolsTab::GetActiveToolID>},
    {"SetActiveToolID", SetActiveToolID},
    {"ShowWorkspacePopup", ShowWorkspacePopup},
    {"GetPreviouslyActiveToolID", PushToolId<&qelworkspace::sharedui::ToolsTab::GetPreviouslyActiveToolID>},
    {"EnableTool", EnableTool},
    {"DisableTool", DisableTool},
    {"SetAllToolsEnabled", SetAllToolsEnabled},
    {"SetToolOptionsView", SetToolOptionsView},
    {"SetToolWidthHeight", SetToolWidthHeight},
    {"SetWorkspacePopupEnablement", SetWorkspacePopupEnablement},
    {nullptr, nullptr},
};

// The global table gets no functions of its own, since the methods are reached through the tool
// bar object.
const luaL_Reg noFunctions[] = {{nullptr, nullptr}};

}

void EnsureToolBarMetatable(lua_State* L) { ui::EnsureProxyMetatable(L, kToolBarMetatable, methods); }

}

extern "C" int luaopen_qellua_qelToolBar(lua_State* L)
{
    qellua::workspace::EnsureToolBarMetatable(L);
    // Dropped because the module returns the global table and not the metatable.
    lua_pop(L, 1);
    // The array sits in an unnamed namespace, but this file can still name it through the
    // enclosing one.
    luaL_register(L, "qelToolBar", qellua::workspace::noFunctions);
    qellua::workspace::SetPanelOperationConstants(L);
    return 1;
}
