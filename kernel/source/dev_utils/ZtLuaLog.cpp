// The kernel log and the print replacements that write to it.
#include "kernel/source/dev_utils/ZtLuaLog.h"

#include <lauxlib.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

using Sink = void (*)(const char* text);

void writeToDebugOutput(const char* text)
{
    std::fputs(text, stderr);
}

void writeToConsole(const char* text)
{
    std::printf("%s", text);
    std::fflush(stdout);
}

// Atomic because one thread may switch the sink while another is logging. Only the pointer is
// swapped, so both functions stay callable at any time.
std::atomic<Sink> sSink{writeToDebugOutput};

std::mutex& lineMutex()
{
    static auto* mutex = new std::mutex;  // outlives every thread that logs
    return *mutex;
}

// The three pieces of a line go out together.
void logLine(const char* message)
{
    std::lock_guard<std::mutex> lock(lineMutex());
    // The sink is read once per line, so a switch made halfway through a line applies from the
    // next one and no line is split between two streams.
    const Sink sink = sSink.load();
    sink("L: ");
    if (message)
        sink(message);
    sink("\r\n");
}

// A conversion that fails reads "unknown".
std::string printedText(lua_State* state, int index)
{
    lua_getglobal(state, "tostring");
    lua_pushvalue(state, index);
    std::string text = "unknown";
    // Whether the call succeeds or fails, lua_pcall replaces the function and its argument with
    // exactly one value, so the single pop below balances both outcomes.
    if (lua_pcall(state, 1, 1, 0) == 0 && lua_isstring(state, -1)) {
        size_t length = 0;
        const char* converted = lua_tolstring(state, -1, &length);
        text.assign(converted, length);
    }
    lua_pop(state, 1);
    return text;
}

int printToLog(lua_State* state)
{
    const int count = lua_gettop(state);
    lua_checkstack(state, 2);
    std::string line;
    for (int index = 1; index <= count; ++index) {
        // The tab goes before every argument but the first: with the standard tostring, ("a", nil,
        // 3) reads "a\tnil\t3". A call without arguments logs an empty message.
        if (index > 1)
            line += '\t';
        line += printedText(state, index);
    }
    logLine(line.c_str());
    return 0;
}

}

int ZtLua_setLogToConsole(int toConsole)
{
    sSink = toConsole ? writeToConsole : writeToDebugOutput;
    return 0;
}

void ZtLua_alwaysLogString(const char* text)
{
    logLine(text);
}

void ZtLua_debugLogString(const char* text)
{
    logLine(text);
}

void ZtLua_dprintf(lua_State* state, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    lua_checkstack(state, 1);
    const char* text = lua_pushvfstring(state, format, arguments);
    va_end(arguments);
    // The text belongs to the string on the Lua stack, so it is popped only after the line has
    // been written.
    logLine(text);
    lua_pop(state, 1);
}

int ZtLua_alwaysPrint_L(lua_State* state)
{
    return printToLog(state);
}

int ZtLua_alwaysStdout_L(lua_State* state)
{
    return printToLog(state);
}

int ZtLua_debugPrint_L(lua_State* state)
{
    return printToLog(state);
}

int ZtLua_callWithAutoReleasePool(lua_State* state)
{
    luaL_checkany(state, 1);
    // The function itself occupies one slot, hence the minus one. The call replaces function and
    // arguments with the results, so the stack height afterwards is the result count. Errors pass
    // through to the caller.
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}
