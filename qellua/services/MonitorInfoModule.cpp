// The script module "qellua.qelMonitorInfo": the monitors of the computer and their rectangles.
#include "qellua/services/MonitorInfoModule.h"

#include "qellua/services/ModuleTables.h"

#include "qellua/ValueConverters.h"
#include "qellua/ui/ProxyMetatable.h"

#include "toolkit/qelui/utility/OS_MonitorInfo.h"

namespace qellua::ui::utility {

namespace {

using qelui::utility::OS_MonitorInfo;

// Lets scripts ask for the number of monitors and their rectangles through a userdata that owns
// one toolkit object. NewMonitorInfo makes the pair, the methods reach the object through Live,
// and Collect deletes it. A question without an answer, such as a monitor number out of range,
// returns no values instead of raising an error.
const char* const kMetatable = "qellua.qelMonitorInfo";

struct MonitorInfoBlock {
    // Owned; null once collected.
    OS_MonitorInfo* info;
};

const OS_MonitorInfo* Live(lua_State* L)
{
    return static_cast<MonitorInfoBlock*>(luaL_checkudata(L, 1, kMetatable))->info;
}

int Collect(lua_State* L)
{
    auto* block = static_cast<MonitorInfoBlock*>(luaL_checkudata(L, 1, kMetatable));
    delete block->info;
    // Cleared so that a second run deletes null, which does nothing, and a later method call finds
    // no object.
    block->info = nullptr;
    return 0;
}

int GetMonitorCount(lua_State* L)
{
    const OS_MonitorInfo* info = Live(L);
    if (!info)
        return 0;
    lua_pushinteger(L, info->GetMonitorCount());
    return 1;
}

// Numbers count from 1 here and from 0 in the toolkit.
int GetMonitorRect(lua_State* L)
{
    const OS_MonitorInfo* info = Live(L);
    const lua_Integer number = luaL_checkinteger(L, 2);
    qelcore::geom::Rect32 rect;
    // The range is checked on the wide number, before the cast to 32 bits. With two monitors, 1
    // and 2 ask the toolkit for 0 and 1, while 0 and 3 return nothing.
    if (!info || number < 1 || number > info->GetMonitorCount() || !info->GetMonitorRect(static_cast<int32_t>(number - 1), rect))
        return 0;
    return vellam::PushRect32ToLua(L, rect);
}

int GetMonitorRectFromRect(lua_State* L)
{
    const OS_MonitorInfo* info = Live(L);
    if (!info)
        return 0;
    qelcore::geom::Rect32 rect;
    vellam::GetRect32FromLua(L, 2, rect);
    qelcore::geom::Rect32 monitor;
    if (!info->GetMonitorRectFromRect(rect, monitor))
        return 0;
    return vellam::PushRect32ToLua(L, monitor);
}

const luaL_Reg methods[] = {
    {"__gc", Collect},
    {"GetMonitorCount", GetMonitorCount},
    {"GetMonitorRect", GetMonitorRect},
    {"GetMonitorRectFromRect", GetMonitorRectFromRect},
    {nullptr, nullptr},
};

int NewMonitorInfo(lua_State* L)
{
    // A missing argument counts as false.
    const bool workAreas = lua_toboolean(L, 1) != 0;
    auto* block = static_cast<MonitorInfoBlock*>(lua_newuserdata(L, sizeof(MonitorInfoBlock)));
    // Once the metatable is set, the collector may run Collect on this block, so the pointer must
    // be null until the object exists.
    block->info = nullptr;
    ui::EnsureProxyMetatable(L, kMetatable, methods);
    lua_setmetatable(L, -2);
    block->info = new OS_MonitorInfo(workAreas);
    return 1;
}

const luaL_Reg functions[] = {{"NewMonitorInfo", NewMonitorInfo}, {nullptr, nullptr}};

}

int luaopen_qelluaMonitorInfo(lua_State* L)
{
    return services::OpenLibrary(L, kMetatable, methods, "qelMonitorInfo", functions);
}

}

extern "C" int luaopen_qellua_qelMonitorInfo(lua_State* L) { return qellua::ui::utility::luaopen_qelluaMonitorInfo(L); }
