// The script module "qellua.qelTabPanel": the methods of tab panel handles and the operation names.
#include "qellua/workspace/TabPanelHandle.h"

#include "qellua/ValueConverters.h"
#include "qellua/ui/ControlUserData.h"
#include "qellua/ui/LuaControlWrapperBase.h"
#include "qellua/ui/MethodFrame.h"
#include "qellua/ui/ProxyMetatable.h"
#include "qellua/ui/QelBinder.h"
#include "qellua/ui/ScriptFunctions.h"
#include "qellua/ui/TextArguments.h"
#include "qellua/ui/TimerInterval.h"
#include "qellua/ui/WrapperFactory.h"
#include "qellua/workspace/LuaBackedTabPanelBase.h"
#include "qellua/workspace/LuaCmdAttachment.h"
#include "qellua/workspace/PanelOperations.h"
#include "qellua/workspace/ScriptWorkspace.h"

#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelworkspace/workspace/WorkspaceUtils.h"

#include <cmath>

namespace qellua::workspace {

namespace {

using qelworkspace::workspace::TabPanel;

// Implements the methods that scripts call on a panel handle. The handle at argument 1 is resolved
// again at the time of the call, because the panel may have gone since the last one. Binding,
// timers, snap sizes and the allow flags need a script-backed panel, while the others that resolve
// one take whatever panel is found. Without a suitable panel a method returns nothing, or false
// where it reports success. Opening the module builds the metatable with these methods, plus a
// global table that holds just the operation names.
const TabPanelHandle& Handle(lua_State* L) { return *CheckTabPanelHandle(L, 1); }
TabPanel* Panel(lua_State* L) { return GetTabPanel(Handle(L)); }
LuaBackedTabPanelBase* Scripted(lua_State* L) { return GetLuaBackedTabPanel(Handle(L)); }

int PushBoolean(lua_State* L, bool value)
{
    lua_pushboolean(L, value);
    return 1;
}

int Collect(lua_State* L) { return ReleaseHandleBlock(L, kTabPanelMetatable); }

int ToString(lua_State* L) { return ui::PushAddressText(L, "qelTabPanel", Panel(L)); }

int GetID(lua_State* L)
{
    // Read from the handle itself, so the id is still available after the panel has gone.
    lua_pushinteger(L, Handle(L).id);
    return 1;
}

int GetName(lua_State* L)
{
    TabPanel* panel = Panel(L);
    if (!panel)
        return 0;
    ui::PushText(L, panel->GetName());
    return 1;
}

int CanBind(lua_State* L) { return PushBoolean(L, Scripted(L) != nullptr); }

int BindQelOperation(lua_State* L)
{
    // An unknown name is answered with false before the third argument is looked at; with a known
    // name, anything but a function there raises an error.
    const int32_t operation = FindPanelOperation(luaL_checkstring(L, 2));
    if (operation == 0)
        return PushBoolean(L, false);
    luaL_checktype(L, 3, LUA_TFUNCTION);
    const int32_t reference = ui::ReferenceTop(L);
    LuaBackedTabPanelBase* panel = Scripted(L);
    return PushBoolean(L, panel && panel->BindOperation(operation, reference));
}

int BindQelOpToUINode(lua_State* L)
{
    const std::string name = ui::CheckBytes(L, 2);
    luaL_checktype(L, 3, LUA_TFUNCTION);
    TabPanel* panel = Panel(L);
    // Tested before the function is referenced, so a refused name or a missing panel leaves
    // nothing in the registry.
    if (!panel || !ui::IsQelBindingName(name))
        return PushBoolean(L, false);
    return PushBoolean(L, ui::GetOrCreateQelBinder(L, panel, name, ui::ReferenceTop(L)));
}

int InstallAttachment(lua_State* L)
{
    // The interface decides here, not script backing. The cast gives null both for a missing panel
    // and for one that does not handle commands.
    auto* handler = dynamic_cast<kirn::uisupport::CommandHandler*>(Panel(L));
    if (!handler)
        return PushBoolean(L, false);
    qel::lua::uisupport::InstallCmdAttachment(L, 2, handler);
    return PushBoolean(L, true);
}

int GetAsNode(lua_State* L)
{
    TabPanel* panel = Panel(L);
    // The count must be 0 on failure: returning 1 would hand the script whatever lies on top of
    // the stack, such as its own handle.
    return panel && ui::LuaControlWrapperFactory(qelui::ui::UI_NodeP(panel), L) ? 1 : 0;
}

int Invalidate(lua_State* L)
{
    if (TabPanel* panel = Panel(L))
        panel->UI_Invalidate();
    return 0;
}

int InstallTimer(lua_State* L)
{
    const float seconds = ui::CheckTimerSeconds(L, 2);
    luaL_checktype(L, 3, LUA_TFUNCTION);
    const int32_t reference = ui::ReferenceTop(L);
    LuaBackedTabPanelBase* panel = Scripted(L);
    int32_t timerId = 0;
    // A timer id of 0 counts as failure, and the script then gets no value.
    if (!panel || !panel->InstallTimer(seconds, reference, timerId) || timerId == 0)
        return 0;
    lua_pushnumber(L, timerId);
    return 1;
}

int RemoveTimer(lua_State* L)
{
    const int32_t timerId = ui::CheckInteger32(L, 2);
    if (LuaBackedTabPanelBase* panel = Scripted(L))
        panel->RemoveTimer(timerId);
    return 0;
}

int RemoveAllTimers(lua_State* L)
{
    if (LuaBackedTabPanelBase* panel = Scripted(L))
        panel->RemoveAllTimers();
    return 0;
}

int GetAsToolbar(lua_State* L)
{
    const TabPanelHandle& handle = Handle(L);
    // Only the stored pointer is tested, not whether the panel lives. A script can thus get an
    // object for a tool bar already gone, and that object's methods then find nothing to work on.
    if (!handle.toolBar)
        return 0;
    PushToolBar(L, handle);
    return 1;
}

int AllowTabless(lua_State* L)
{
    // A missing argument reads as false, so calling this with no value turns the flag off.
    if (LuaBackedTabPanelBase* panel = Scripted(L))
        panel->SetAllowTabless(lua_toboolean(L, 2) != 0);
    return 0;
}

int AllowClose(lua_State* L)
{
    if (LuaBackedTabPanelBase* panel = Scripted(L))
        panel->SetAllowClose(lua_toboolean(L, 2) != 0);
    return 0;
}

// Halves go towards positive infinity: 2.5 becomes 3, and -2.5 becomes -2.
int32_t RoundHalfUp(float value)
{
    // Widened first because a float has no room for the added half at larger sizes: 8388609 + 0.5
    // would round to 8388610 in float, but stays exact in double and floors back to 8388609. A NaN
    // passes through floor, and fmin then picks INT32_MAX.
    const double rounded = std::floor(static_cast<double>(value) + 0.5);
    // Outside the 32-bit range the size is clamped, never converted undefined.
    return static_cast<int32_t>(std::fmax(std::fmin(rounded, INT32_MAX), INT32_MIN));
}

int AddSnapSize(lua_State* L)
{
    qelcore::geom::PointF point;
    vellam::GetPointF32FromLua(L, 2, point);
    if (LuaBackedTabPanelBase* panel = Scripted(L))
        panel->AddSnapSize({RoundHalfUp(point.x), RoundHalfUp(point.y)});
    return 0;
}

int ClearSnapSizes(lua_State* L)
{
    if (LuaBackedTabPanelBase* panel = Scripted(L))
        panel->ClearSnapSizes();
    return 0;
}

int GetLocalRectF(lua_State* L)
{
    TabPanel* panel = Panel(L);
    return panel ? vellam::PushRectF32ToLua(L, panel->UI_GetLocalRectF(false)) : 0;
}

int ChildPushBack(lua_State* L)
{
    TabPanel* panel = Panel(L);
    ui::LuaControlWrapperBase* control = ui::FindControlUserData(L, 2);
    // A wrapper can exist without a node, so both are tested before the child is added.
    if (panel && control && control->GetNode())
        panel->ChildPushBack(control->GetNode());
    return 0;
}

int GetTabType(lua_State* L)
{
    TabPanel* panel = Panel(L);
    if (!panel)
        return 0;
    // The length is passed along, so a type with a zero byte in it reaches the script whole.
    lua_pushlstring(L, panel->GetTabType().data(), panel->GetTabType().size());
    return 1;
}

// One body serves both directions; the flag picks the conversion, and the method table below names
// each instance.
template <bool ToGlobal>
int ConvertRect(lua_State* L)
{
    qelcore::geom::RectF rect;
    vellam::GetRectF32FromLua(L, 2, rect);
    TabPanel* panel = Panel(L);
    if (!panel)
        return 0;
    return vellam::PushRectF32ToLua(L, ToGlobal ? panel->UI_LocalToGlobalF(rect) : panel->UI_GlobalToLocalF(rect));
}

int HasKeyboardFocus(lua_State* L)
{
    TabPanel* panel = Panel(L);
    return PushBoolean(L, panel && panel->UI_HasKeyboardFocus(lua_toboolean(L, 2) != 0));
}

// Answers true without looking at its arguments, so a handle whose panel has gone gets true as
// well.
int IsInActiveSpace(lua_State* L) { return PushBoolean(L, true); }

int ToggleMaximizationState(lua_State* L)
{
    TabPanel* panel = Panel(L);
    // A panel may be without a workspace, and then the script gets no value instead of false. The
    // panel's own workspace is used here, not the one the module was opened with.
    if (!panel || !panel->GetWorkspace())
        return 0;
    return PushBoolean(L, qelworkspace::workspace::WorkspaceUtils::ToggleThisFrameMaximizationState(
                              panel->GetWorkspace(), panel->GetFrame()));
}

// canInstallAttachment shares its function with canBindQelOperations, so it reports script
// backing. The null pair marks the end of the list.
const luaL_Reg methods[] = {
    {"__gc", Collect},
    {"__tostring", ToString},
    {"GetID", GetID},
    {"GetName", GetName},
    {"canBindQelOperations", CanBind},
    {"bindQelOperation", BindQelOperation},
    {"bindQelOpToUINode", BindQelOpToUINode},
    {"canInstallAttachment", CanBind},
    {"installAttachment", InstallAttachment},
    {"GetAsNode", GetAsNode},
    {"uiInvalidate", Invalidate},
    {"installTimer", InstallTimer},
    {"removeTimer", RemoveTimer},
    {"removeAllTimers", RemoveAllTimers},
    {"GetAsToolbar", GetAsToolbar},
    {"allowTabless", AllowTabless},
    {"allowClose", AllowClose},
    {"addSnapSize", AddSnapSize},
    {"clearSnapSizes", ClearSnapSizes},
    {"UI_GetLocalRectF", GetLocalRectF},
    {"ChildPushBack", ChildPushBack},
    {"GetTabType", GetTabType},
    {"UI_LocalToGlobalRectF", ConvertRect<true>},
    {"UI_GlobalToLocalRectF", ConvertRect<false>},
    {"UI_HasKeyboardFocus", HasKeyboardFocus},
    {"IsInActiveSpace", IsInActiveSpace},
    {"ToggleMaximizationState", ToggleMaximizationState},
    {nullptr, nullptr},
};

// Deliberately empty: luaL_register still creates the global table, while the methods live on the
// metatable.
const luaL_Reg noFunctions[] = {{nullptr, nullptr}};

}

void EnsureTabPanelMetatable(lua_State* L) { ui::EnsureProxyMetatable(L, kTabPanelMetatable, methods); }

int luaopen_qelluaTabpanel(lua_State* L)
{
    EnsureTabPanelMetatable(L);
    // The metatable is wanted only in the registry, so the copy left on the stack is dropped.
    lua_pop(L, 1);
    luaL_register(L, "qelTabPanel", noFunctions);
    // Relies on luaL_register having left the module table on top.
    SetPanelOperationConstants(L);
    return 1;
}

}

// The name follows Lua's rule for require: the dots of "qellua.qelTabPanel" become underscores
// after "luaopen_".
extern "C" int luaopen_qellua_qelTabPanel(lua_State* L) { return qellua::workspace::luaopen_qelluaTabpanel(L); }
