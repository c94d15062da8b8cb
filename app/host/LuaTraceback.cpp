// Tracebacks from the kernel's debug interface: names, kinds and places by level.
#include "app/host/LuaTraceback.h"

#include "kernel/Tessivar.h"

#include <cstdio>

namespace pelisca {

namespace {

// Walks the script stack level by level and turns each level into one line of text.
// BuildLuaTraceback runs the loop, appendLevel formats a level and, for a nameless function, has
// upvalueNameOf search the caller's upvalues. This per-thread flag, held through
// LuaTracebackScope, makes a build begun inside another return nothing instead of recursing.
thread_local bool buildingTraceback = false;

// The name of the caller's last upvalue that holds the level's function; none when no upvalue does.
const char* upvalueNameOf(lua_State* state, lua_Debug& level, lua_Debug& caller)
{
    // The order of the two pushes matters: the caller's function ends at -2, where lua_getupvalue
    // looks, and the level's at -1.
    lua_getinfo(state, "f", &caller);
    lua_getinfo(state, "f", &level);
    const char* found = nullptr;
    for (int i = 1;; ++i) {
        const char* name = lua_getupvalue(state, -2, i);
        if (!name)
            break;
        // The upvalue's value now lies on top, so -2 is the level's function. C functions give
        // their upvalues empty names, which are passed over.
        if (*name && lua_equal(state, -1, -2))
            found = name;
        lua_pop(state, 1);
    }
    lua_pop(state, 2);
    return found;
}

// Where the level's function lies: its source and first line, else its place in the chunk, else what it is.
std::string placeOf(const lua_Debug& level)
{
    char text[LUA_IDSIZE + 40];
    if (level.linedefined > 0)
        std::snprintf(text, sizeof text, "%s:%d", level.short_src, level.linedefined);
    else if (level.currentline > 0 && level.nups != -1)
        std::snprintf(text, sizeof text, "%d:%d+%d", level.currentpc, level.nups, level.currentline);
    else
        std::snprintf(text, sizeof text, "%s", level.what ? level.what : "");
    return text;
}

void appendLevel(std::string& text, lua_State* state, int depth, lua_Debug& level, bool nameUpvalues)
{
    lua_getinfo(state, "nSluc", &level);
    const char* name = level.name && *level.name ? level.name : nullptr;
    const char* kind = level.namewhat;
    lua_Debug caller{};
    // The outermost level has no caller, so it stays unnamed.
    if (!name && nameUpvalues && lua_getstack(state, depth + 1, &caller)) {
        name = upvalueNameOf(state, level, caller);
        kind = name ? "upval" : kind;
    }
    char number[16];
    std::snprintf(number, sizeof number, "  %3d: ", depth);
    text += number;
    if (kind && *kind)
        text.append(kind).append(" ");
    text.append(name ? name : "[unnamed]").append(" - ").append(placeOf(level)).append("\r\n");
}

}

// first_ takes the flag's old value before the body sets it.
LuaTracebackScope::LuaTracebackScope() : first_(!buildingTraceback)
{
    buildingTraceback = true;
}

// Only the outermost scope clears the flag; an inner one ending early must not let a new build
// start.
LuaTracebackScope::~LuaTracebackScope()
{
    if (first_)
        buildingTraceback = false;
}

std::optional<std::string> BuildLuaTraceback(lua_State* state, const char* heading, bool nameUpvalues)
{
    const LuaTracebackScope scope;
    if (!scope.first())
        return std::nullopt;
    const int top = lua_gettop(state);
    // Three slots hold the two functions and one upvalue. If the stack cannot grow, only the
    // upvalue names are given up.
    nameUpvalues = nameUpvalues && lua_checkstack(state, 3);
    std::string text;
    if (heading)
        text.append(heading).append("\r\n");
    int depth = 0;
    for (lua_Debug level{}; lua_getstack(state, depth, &level); level = lua_Debug{}, ++depth)
        appendLevel(text, state, depth, level, nameUpvalues);
    if (depth == 0)
        text += "Lua traceback empty.\r\n";
    text += "---------------------------------";
    lua_settop(state, top);
    return text;
}

}
