// The script part of a driver's command line, "(FILE [ARG]... | - [ARG]... | -e CHUNK)", and what it hands the script.
#pragma once

#include <lua.h>

#include <vector>

namespace kernel_lua {

struct ScriptArguments {
    const char* chunk = nullptr;  // -e
    const char* file = nullptr;   // FILE or "-"
    std::vector<const char*> arguments;
};

// Reads argv[next] onwards; false on bad usage.
bool parseScriptArguments(int argc, char** argv, int next, ScriptArguments& script);
// Loads the chunk or the file with the default environment: the load status, with the chunk or the message on top.
int loadScript(lua_State* state, const ScriptArguments& script);
// Sets the global arg (arg[0] the file) and pushes the chunk's varargs; -e gives neither. The count pushed.
int pushScriptArguments(lua_State* state, const ScriptArguments& script);

}
