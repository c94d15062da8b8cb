// Input capture proxies ("qellua.InputCapture"), their module table and its notification names.
#include "qellua/ui/InputCaptureModule.h"

#include "qellua/ui/ControlUserData.h"
#include "qellua/ui/DrawingModuleTable.h"
#include "qellua/ui/EventValues.h"
#include "qellua/ui/ProxyMetatable.h"

#include <memory>
#include <new>

namespace qellua::ui {

namespace {

// Lets scripts create input captures and bind functions to them. NewInputCapture combines a
// control's node with a mouse event and stores a counted reference in a userdata block; the other
// methods reach it through CheckInputCaptureProxy. Release, also run by the collector, empties
// that reference, after which BindQelOperation does nothing.
const char* const kMetatable = "qellua.InputCapture";
const char* const kNotifications[] = {"captureBegin", "captureEnd", "uiMouseEvent", "doCursor", "timerNotify"};

int Release(lua_State* L)
{
    CheckInputCaptureProxy(L, 1)->reset();
    return 0;
}

// Prints the address of the proxy's block, not of the capture, so the text stays the same after a
// release.
int ToString(lua_State* L) { return PushAddressText(L, "InputCapture", CheckInputCaptureProxy(L, 1)); }

int BindQelOperation(lua_State* L)
{
    const LuaInputCaptureP& capture = *CheckInputCaptureProxy(L, 1);
    if (capture)
        capture->BindOperation(L);
    return 0;
}

const luaL_Reg methods[] = {
    {"__gc", Release},
    {"__tostring", ToString},
    {"BindQelOperation", BindQelOperation},
    {nullptr, nullptr},
};

int NewInputCapture(lua_State* L)
{
    LuaControlWrapperBase* wrapper = GetControlUserData(L, 1);
    std::unique_ptr<qelui::ui::MouseEvent> event;
    // The event is read before the node is tested, so a malformed event raises an error even for a
    // control without a node; a nil event just returns nothing.
    if (!GetMouseEventFromLua(L, 2, event))
        return 0;
    const qelui::ui::UI_NodeP node = wrapper ? wrapper->GetNode() : nullptr;
    if (!node)
        return 0;
    void* block = lua_newuserdata(L, sizeof(LuaInputCaptureP));
    // The reference is built in the block before the metatable is set, so the collector's Release
    // finds a valid one.
    new (block) LuaInputCaptureP(new LuaInputCapture(L, node, *event));
    EnsureProxyMetatable(L, kMetatable, methods);
    lua_setmetatable(L, -2);
    return 1;
}

const luaL_Reg functions[] = {
    {"newInputCapture", NewInputCapture},
    {nullptr, nullptr},
};

}

LuaInputCaptureP* CheckInputCaptureProxy(lua_State* L, int index)
{
    return static_cast<LuaInputCaptureP*>(luaL_checkudata(L, index, kMetatable));
}

int luaopen_qelluaInputCapture(lua_State* L)
{
    EnsureProxyMetatable(L, kMetatable, methods);
    lua_pop(L, 1);
    vellam::OpenModuleTable(L, "InputCapture", functions);
    // Each name becomes a field holding itself, so InputCapture.captureBegin is "captureBegin".
    for (const char* name : kNotifications) {
        lua_pushstring(L, name);
        lua_setfield(L, -2, name);
    }
    return 1;
}

}

extern "C" int luaopen_qellua_InputCapture(lua_State* L) { return qellua::ui::luaopen_qelluaInputCapture(L); }
