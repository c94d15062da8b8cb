// The driver functions shared by the test drivers.
#include "qellua/testing/DriverFunctions.h"

#include "qellua/testing/DriverInput.h"
#include "qellua/testing/DriverResponder.h"
#include "qellua/testing/TrackViewDriver.h"
#include "qellua/testing/TreePrinter.h"
#include "qellua/testing/WorkspaceDriver.h"

#include "qellua/ConsoleCommand.h"
#include "qellua/services/AlertSilence.h"

#include "toolkit/qelcore/console/Command.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelworkspace/sharedui/ConsolePanel.h"

#include <chrono>

namespace qellua::testing {

namespace {

// Fills a driver table with the functions a test script calls. The installers of the other driver
// parts run first, then the functions defined here are set by name, so one of these would replace
// an earlier entry of the same name. Only the input part is given the test windows; the functions
// here need no upvalue.
int Now(lua_State* L)
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    lua_pushnumber(L, std::chrono::duration<double>(since).count());
    return 1;
}

// Joins the command's name, a space and the script's text, and runs that line through the command
// registry, so the command is looked up as for any other console line. No outcome is returned to
// the script.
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
    // Without a panel the script gets an empty table and can loop over it without a nil check.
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
    // Lua truth applies: 0 silences, while false, nil or no argument ends the silence.
    SetAlertsAreSilent(lua_toboolean(L, 1) != 0);
    return 0;
}

const luaL_Reg functions[] = {
    {"now", Now}, {"execLua", ExecLua}, {"console", Console}, {"silenceAlerts", SilenceAlerts}, {nullptr, nullptr},
};

}

void AddDriverFunctions(lua_State* L, int index, TestWindows& windows)
{
    // Made absolute, since the pushes below would shift a relative index: with three values on the
    // stack, -1 becomes 3.
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    AddTestInput(L, index, windows);
    AddTrackViewDriver(L, index);
    AddResponder(L, index);
    AddTreePrinter(L, index);
    AddWorkspaceDriver(L, index);
    for (const luaL_Reg* entry = functions; entry->name; ++entry) {
        lua_pushcfunction(L, entry->func);
        lua_setfield(L, index, entry->name);
    }
}

}
