// The script part of a driver's command line and what it hands the script.
#include "tools/kernel_lua/ScriptArguments.h"

#include "tools/kernel_lua/ChunkFile.h"

#include <lauxlib.h>

#include <cstring>

namespace kernel_lua {

// Splits the script part of a command line into either a chunk or a file with arguments, then
// loads it and passes the arguments on. The argument strings are kept as pointers into argv, which
// must stay valid until they are pushed. Loading goes before pushing, so that the arguments lie
// above the chunk, ready for the call.
bool parseScriptArguments(int argc, char** argv, int next, ScriptArguments& script)
{
    if (next >= argc)
        return false;
    if (std::strcmp(argv[next], "-e") == 0) {
        script.chunk = next + 1 < argc ? argv[next + 1] : nullptr;
        // Holds only for exactly one word after -e, so a missing chunk and an extra word both
        // fail.
        return next + 2 == argc;
    }
    if (argv[next][0] == '-' && argv[next][1] != '\0')
        return false;
    script.file = argv[next];
    script.arguments.assign(argv + next + 1, argv + argc);
    return true;
}

int loadScript(lua_State* state, const ScriptArguments& script)
{
    if (script.chunk)
        return loadChunk(state, {script.chunk, "=(command line)"});
    return loadChunkFile(state, script.file);
}

int pushScriptArguments(lua_State* state, const ScriptArguments& script)
{
    if (!script.file)
        return 0;
    const int count = static_cast<int>(script.arguments.size());
    // Covers the table with one value being stored, and later all the varargs.
    luaL_checkstack(state, count + 2, "too many arguments");
    lua_createtable(state, count, 1);
    lua_pushstring(state, script.file);
    lua_rawseti(state, -2, 0);
    for (int i = 0; i < count; ++i) {
        lua_pushstring(state, script.arguments[static_cast<size_t>(i)]);
        lua_rawseti(state, -2, i + 1);
    }
    lua_setglobal(state, "arg");
    for (const char* argument : script.arguments)
        lua_pushstring(state, argument);
    // For "run.lua a b", arg[0] is "run.lua", arg[1] is "a", arg[2] is "b", and the count is 2.
    return count;
}

}
