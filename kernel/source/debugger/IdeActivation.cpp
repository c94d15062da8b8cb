// IDE activation. No IDE window can be found on this platform: with an application main window
// the message that would have shown in an error box is written to standard error as one line and
// the thread runs on; without one the thread stays halted for the IDE's requests.
#include "kernel/source/debugger/IdeActivation.h"

#include "kernel/source/debugger/KrDebugger.h"
#include "kernel/source/lua_native_interface/KrHooks.h"

#include <cstdio>
#include <string>

namespace {

std::string oneLine(const char* message)
{
    std::string line = message ? message : "debug";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    for (char& character : line)
        if (character == '\n' || character == '\r')
            character = ' ';
    return line;
}

}

int activateRemoteLuaDebugger_L(lua_State* L)
{
    if (!kernel::mainWindow()) {
        lua_pushboolean(L, 1);
        return 1;
    }
    std::fprintf(stderr, "%s\n", oneLine(lua_tostring(L, 1)).c_str());
    std::fflush(stderr);
    lua_pushboolean(L, 0);
    return 1;
}

namespace kernel::debugger {

int deactivateRemoteLuaDebugger(lua_State*)
{
    return 0;
}

}
