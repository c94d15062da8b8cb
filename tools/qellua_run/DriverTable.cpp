// The Driver table of qellua-run.
#include "tools/qellua_run/DriverTable.h"

#include "tools/qellua_run/Desktop.h"
#include "tools/qellua_run/WorkspaceDriver.h"

#include "qellua/ConsoleCommand.h"
#include "qellua/services/AlertSilence.h"
#include "qellua/testing/DriverInput.h"
#include "qellua/testing/TrackViewDriver.h"
#include "qellua/testing/TreePrinter.h"
#include "qellua/testing/DriverResponder.h"

#include "toolkit/qelcore/console/Command.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelworkspace/sharedui/ConsolePanel.h"

#include <algorithm>
#include <chrono>

namespace qellua_run {

namespace {

Desktop& DesktopOf(lua_State* L)
{
    return *static_cast<Desktop*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Without a time only the pending events.
int Pump(lua_State* L)
{
    if (lua_isnoneornil(L, 1))
        Desktop::DeliverPendingEvents();
    else
        Desktop::Pump(luaL_checknumber(L, 1));
    return 0;
}

int Run(lua_State* L)
{
    const double seconds = lua_isnoneornil(L, 1) ? -1.0 : std::max(0.0, luaL_checknumber(L, 1));
    lua_pushboolean(L, DesktopOf(L).RunEventLoop(seconds) ? 1 : 0);
    return 1;
}

int Quit(lua_State* L)
{
    DesktopOf(L).Quit();
    return 0;
}

int Now(lua_State* L)
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    lua_pushnumber(L, std::chrono::duration<double>(since).count());
    return 1;
}

int ExecLua(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const std::u16string line = qellua::console::ExecLuaConsoleCmd::kName + u" " +
                                qelcore::utility::UTF8to16({text, length});
    qelcore::console::CommandRegistry::Get().Execute(line);
    return 0;
}

int Console(lua_State* L)
{
    const auto* console = qelworkspace::sharedui::ConsolePanel::GetInstance();
    lua_newtable(L);
    if (!console)
        return 1;
    int index = 0;
    for (const std::string& line : console->GetLines()) {
        lua_pushlstring(L, line.data(), line.size());
        lua_rawseti(L, -2, ++index);
    }
    return 1;
}

int SilenceAlerts(lua_State* L)
{
    SetAlertsAreSilent(lua_toboolean(L, 1) != 0);
    return 0;
}

const luaL_Reg functions[] = {
    {"pump", Pump}, {"run", Run}, {"quit", Quit}, {"now", Now}, {"execLua", ExecLua}, {"console", Console},
    {"silenceAlerts", SilenceAlerts},
    {nullptr, nullptr},
};

}

void OpenDriverTable(lua_State* L, Desktop& desktop, qellua::testing::TestWindows& windows)
{
    lua_newtable(L);
    qellua::testing::AddTestInput(L, -1, windows);
    qellua::testing::AddTrackViewDriver(L, -1);
    qellua::testing::AddResponder(L, -1);
    qellua::testing::AddTreePrinter(L, -1);
    AddWorkspaceDriver(L, -1);
    for (const luaL_Reg* entry = functions; entry->name; ++entry) {
        lua_pushlightuserdata(L, &desktop);
        lua_pushcclosure(L, entry->func, 1);
        lua_setfield(L, -2, entry->name);
    }
    lua_setglobal(L, "Driver");
}

}
