// The overlay module: the proxy's methods and the global table "qelTrackviewOverlay" of layer and state types.
#include "qellua/ui/OverlayModule.h"

#include "qellua/ui/BinderyCalls.h"
#include "qellua/ui/DrawingModuleTable.h"
#include "qellua/ui/LuaBackedOverlay.h"
#include "qellua/ui/ProxyMetatable.h"

namespace qellua::trackview {

namespace {

using kirn::trackview::Overlay;

// The registry key of the metatable. Creation and checking both use it, which is how
// luaL_checkudata recognises a proxy.
const char* const kMetatable = "qellua.Overlay";

// Raises the argument error for any other value, so the block itself is not null. The overlay
// inside it may be, and callers test that.
OverlayProxy* CheckProxyBlock(lua_State* L, int index)
{
    return static_cast<OverlayProxy*>(luaL_checkudata(L, index, kMetatable));
}

int Collect(lua_State* L)
{
    OverlayProxy* proxy = CheckProxyBlock(L, 1);
    // The overlay keeps track of its proxies so that it can clear them when it goes. It has to
    // forget this one before Lua frees the block, or it would later write into freed memory.
    if (proxy->overlay)
        proxy->overlay->ForgetProxy(proxy);
    proxy->overlay = nullptr;
    return 0;
}

int ToString(lua_State* L)
{
    return qellua::ui::PushAddressText(L, "Overlay", CheckProxyBlock(L, 1));
}

int SetState(lua_State* L)
{
    LuaBackedOverlay* overlay = CheckProxyBlock(L, 1)->overlay;
    // Read before the overlay is tested, so a wrong argument raises the same error on a dead proxy
    // as on a live one.
    const auto state = static_cast<Overlay::State>(static_cast<int32_t>(luaL_checkinteger(L, 2)));
    if (overlay)
        overlay->SetState(state);
    return 0;
}

int SetWantsDragDropEvents(lua_State* L)
{
    if (LuaBackedOverlay* overlay = CheckProxyBlock(L, 1)->overlay)
        overlay->SetWantsDragDropEvents(lua_toboolean(L, 2) != 0);
    return 0;
}

int BindQelOperation(lua_State* L)
{
    if (LuaBackedOverlay* overlay = CheckProxyBlock(L, 1)->overlay)
        overlay->BindOperation(L);
    return 0;
}

struct NamedValue {
    const char* name;
    int32_t value;
};

int PushTable(lua_State* L, const NamedValue* values, size_t count)
{
    lua_createtable(L, 0, static_cast<int>(count));
    for (size_t index = 0; index < count; ++index) {
        lua_pushinteger(L, values[index].value);
        // The table lies below the integer, hence -2. Setting the field pops the integer and
        // leaves the table on top for the next round.
        lua_setfield(L, -2, values[index].name);
    }
    return 1;
}

// Each call builds a new table, so a script that changes its copy does not affect another's.
int GetLayerTypes(lua_State* L)
{
    static const NamedValue layers[] = {
        {"Overlay_Floating", Overlay::Overlay_Floating},
        {"Overlay_Editing", Overlay::Overlay_Editing},
    };
    return PushTable(L, layers, sizeof layers / sizeof layers[0]);
}

int GetStateTypes(lua_State* L)
{
    static const NamedValue states[] = {
        {"Overlay_Enabled", Overlay::Overlay_Enabled},
        {"Overlay_NotDrawing", Overlay::Overlay_NotDrawing},
        {"Overlay_JustDrawing", Overlay::Overlay_JustDrawing},
        {"Overlay_Disabled", Overlay::Overlay_Disabled},
    };
    return PushTable(L, states, sizeof states / sizeof states[0]);
}

const luaL_Reg methods[] = {
    {"__gc", Collect},
    {"__tostring", ToString},
    {"SetState", SetState},
    {"SetWantsDragDropEvents", SetWantsDragDropEvents},
    {"BindQelOperation", BindQelOperation},
    {nullptr, nullptr},
};

const luaL_Reg functions[] = {
    {"GetLayerTypes", GetLayerTypes},
    {"GetStateTypes", GetStateTypes},
    {nullptr, nullptr},
};

// The same four values as in GetStateTypes under other names; a new state belongs in both lists.
const vellam::ModuleInteger stateConstants[] = {
    {"eEnabled", Overlay::Overlay_Enabled},
    {"eNotDrawing", Overlay::Overlay_NotDrawing},
    {"eJustDrawing", Overlay::Overlay_JustDrawing},
    {"eDisabled", Overlay::Overlay_Disabled},
};

// The closing null marks the end, as SetNameConstants is given no count.
const char* const names[] = {"DoAcquireTracker", "DoContextMenu", "DoDoubleClick", nullptr};

}

// Leaves the metatable on the stack: PushOverlayProxy attaches it, InitLua pops it.
void EnsureOverlayMetatable(lua_State* L)
{
    qellua::ui::EnsureProxyMetatable(L, kMetatable, methods);
}

int PushOverlayProxy(lua_State* L, LuaBackedOverlay* overlay)
{
    auto* proxy = static_cast<OverlayProxy*>(lua_newuserdata(L, sizeof(OverlayProxy)));
    // New userdata is not initialised, and once the metatable is attached Collect may read this
    // field.
    proxy->overlay = nullptr;
    EnsureOverlayMetatable(L);
    lua_setmetatable(L, -2);
    // Stored and registered last, when the block has its finalizer and Collect is sure to undo the
    // registration.
    proxy->overlay = overlay;
    if (overlay)
        overlay->AddProxy(proxy);
    return 1;
}

LuaBackedOverlay* CheckOverlayProxy(lua_State* L, int index)
{
    if (!lua_isuserdata(L, index))
        return nullptr;
    return CheckProxyBlock(L, index)->overlay;
}

void LuaBackedOverlay::InitLua(lua_State* L)
{
    EnsureOverlayMetatable(L);
    lua_pop(L, 1);
    vellam::OpenModuleTable(L, "qelTrackviewOverlay", functions, stateConstants,
                            sizeof stateConstants / sizeof stateConstants[0]);
    // The module table is still on top here and receives the names; the pop after it leaves the
    // stack as it was found.
    qellua::ui::SetNameConstants(L, names);
    lua_pop(L, 1);
}

}
