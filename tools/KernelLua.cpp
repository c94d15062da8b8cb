// kernel-lua: runs a script in a universe opened as the program opens its own.
//   kernel-lua [--trace-hooks] (FILE [ARG]... | - [ARG]... | -e CHUNK)
// Exit status: 0; 1 on a load or run error; 2 on bad usage; 3 when no universe or state opened;
// os.exit(n) gives n.
#include "kernel/Tessivar.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

const char* const usage = "usage: kernel-lua [--trace-hooks] (FILE [ARG]... | - [ARG]... | -e CHUNK)";

struct Invocation {
    bool traceHooks = false;
    const char* chunk = nullptr;       // -e
    const char* file = nullptr;        // FILE or "-"
    std::vector<const char*> arguments;
};

bool traceHooks = false;

// Stands in for the program's own exception of an already reported script error: no text.
class ReportedScriptError : public std::exception {};

void throwHook(lua_State*, const char* message)
{
    if (traceHooks)
        std::fprintf(stderr, "throw hook: %s\n", message ? message : "(null)");
    throw ReportedScriptError();
}

void catchHook(lua_State*, const std::exception* exception)
{
    if (traceHooks)
        std::fprintf(stderr, "catch hook: %s\n", exception ? exception->what() : "(none)");
}

bool parse(int argc, char** argv, Invocation& invocation)
{
    int next = 1;
    if (next < argc && std::strcmp(argv[next], "--trace-hooks") == 0) {
        invocation.traceHooks = true;
        ++next;
    }
    if (next >= argc)
        return false;
    if (std::strcmp(argv[next], "-e") == 0) {
        invocation.chunk = next + 1 < argc ? argv[next + 1] : nullptr;
        return next + 2 == argc;
    }
    if (argv[next][0] == '-' && argv[next][1] != '\0')
        return false;
    invocation.file = argv[next];
    invocation.arguments.assign(argv + next + 1, argv + argc);
    return true;
}

// The global arg (arg[0] the file) and the chunk's varargs; -e runs without either.
int pushArguments(lua_State* L, const Invocation& invocation)
{
    if (!invocation.file)
        return 0;
    const int count = static_cast<int>(invocation.arguments.size());
    lua_createtable(L, count, 1);
    lua_pushstring(L, invocation.file);
    lua_rawseti(L, -2, 0);
    for (int i = 0; i < count; ++i) {
        lua_pushstring(L, invocation.arguments[i]);
        lua_rawseti(L, -2, i + 1);
    }
    lua_setglobal(L, "arg");
    luaL_checkstack(L, count, "too many arguments");
    for (const char* argument : invocation.arguments)
        lua_pushstring(L, argument);
    return count;
}

int load(lua_State* L, const Invocation& invocation)
{
    if (invocation.chunk)
        return luaL_loadbuffer(L, invocation.chunk, std::strlen(invocation.chunk), "=(command line)");
    return luaL_loadfile(L, std::strcmp(invocation.file, "-") == 0 ? nullptr : invocation.file);
}

int fail(lua_State* L)
{
    const char* message = lua_tostring(L, -1);
    std::fprintf(stderr, "kernel-lua: %s\n", message ? message : "(error object is not a string)");
    return 1;
}

int run(lua_State* L, const Invocation& invocation)
{
    if (load(L, invocation) != 0)
        return fail(L);
    const int count = pushArguments(L, invocation);
    if (lua_pcall(L, count, 0, 0) != 0)
        return fail(L);
    return 0;
}

int runInUniverse(const Invocation& invocation)
{
    KrInit();
    ZtExceptions_setThrowHook(throwHook);
    ZtExceptions_setCatchExceptionHook(catchHook);
    ZtLuaUniverse* universe = ZtLuaUniverse_open(nullptr, "Main Universe");
    if (!universe) {
        std::fprintf(stderr, "kernel-lua: could not open the universe\n");
        return 3;
    }
    lua_State* L = ZtLuaState_open(universe);
    if (!L) {
        std::fprintf(stderr, "kernel-lua: could not open a state\n");
        ZtLuaUniverse_close(universe);
        return 3;
    }
    const int status = run(L, invocation);
    ZtLuaState_close(L);
    ZtLuaUniverse_close(universe);
    return status;
}

}

int main(int argc, char** argv)
{
    Invocation invocation;
    if (!parse(argc, argv, invocation)) {
        std::fprintf(stderr, "%s\n", usage);
        return 2;
    }
    traceHooks = invocation.traceHooks;
    try {
        return runInUniverse(invocation);
    } catch (const ZtLuaException& exception) {
        std::fprintf(stderr, "kernel-lua: %s\n", exception.message());
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "kernel-lua: %s\n", exception.what());
    }
    return 1;
}
