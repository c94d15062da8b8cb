// The console command "execLua".
#include "qellua/ConsoleCommand.h"

#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelworkspace/sharedui/ConsolePanel.h"

#include <memory>

namespace qellua::console {

namespace {

using qelworkspace::sharedui::ConsolePanel;

// Compiles text typed into the console as a Lua chunk, runs it and posts any error to the console
// panel. Register hands the registry a factory for command objects, and Execute runs on the one
// static state they share, so SetLuaState must come first for a chunk to run at all. The text for
// a load error comes from the status code, that for a run error from the Lua stack.
const char* LoadFailureText(int status)
{
    switch (status) {
    case LUA_ERRSYNTAX:
        return "ERROR: Lua Syntax Error";
    case LUA_ERRMEM:
        return "ERROR: Lua Memory Error";
    default:
        return "ERROR: Unknown Lua Error";
    }
}

void PostLine(ConsolePanel& console, const std::string& text)
{
    console.PostBuffer(text);
    console.PostBuffer("\n");
}

}

const std::u16string ExecLuaConsoleCmd::kName = u"execLua";
const std::u16string ExecLuaConsoleCmd::kDescription = u"execLua - Execute a Lua chunk in the app universe";
lua_State* ExecLuaConsoleCmd::mLuaState = nullptr;

void ExecLuaConsoleCmd::Register()
{
    qelcore::console::CommandRegistry::Get().RegisterCommand(
        kName, kDescription, [](const std::u16string& name, const std::u16string& description) {
            return std::make_unique<ExecLuaConsoleCmd>(name, description);
        });
}

void ExecLuaConsoleCmd::Execute(const std::u16string& text)
{
    lua_State* L = mLuaState;
    ConsolePanel* console = ConsolePanel::GetInstance();
    if (!L || !console)
        return;
    const int top = lua_gettop(L);
    const std::string chunk = qelcore::utility::UTF16to8(text);
    const int status = luaL_loadbuffer(L, chunk.data(), chunk.size(), "QELConsole");
    if (status != 0) {
        PostLine(*console, LoadFailureText(status));
    } else if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        // lua_tostring gives null for an error object such as a table or nil, hence the fallback
        // text.
        const char* message = lua_tostring(L, -1);
        PostLine(*console, message ? message : "(error object is not a string)");
    }
    // LUA_MULTRET leaves an unknown number of results, so restoring the recorded top is what drops
    // them, or the error message.
    lua_settop(L, top);
}

}
