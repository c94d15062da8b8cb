// Script tracebacks: "  LEVEL: KIND NAME - POSITION" per level, the position being the source
// and line, or the last line, pc base and instruction of code without line information.
#include "kernel/source/dev_utils/ZtLuaTraceback.h"

#include "kernel/source/ThreadFlag.h"
#include "kernel/source/dev_utils/ZtLuaLog.h"
#include "kernel/source/lua_native_interface/ProgramErrors.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Kept per thread, so a traceback being written on one thread does not suppress one on another.
thread_local bool tWritingTraceback = false;

// Text longer than the width is kept whole, so a long name pushes the rest of its line to the
// right instead of being cut.
std::string padded(const std::string& text, size_t width)
{
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

// The name under which the caller of the level holds the level's function as an upvalue.
std::string upvalueName(lua_State* L, int level, lua_Debug& record)
{
    lua_Debug caller{};
    // The outermost level has no caller and so gets no name here. The three slots are for the two
    // functions and one upvalue at a time.
    if (!lua_getstack(L, level + 1, &caller) || !lua_checkstack(L, 3))
        return {};
    lua_getinfo(L, "f", &record);
    lua_getinfo(L, "f", &caller);
    std::string name;
    // With the upvalue on top, the caller is at -2 and the level's own function at -3, which is
    // why -1 is compared with -3. Past the last upvalue nothing is pushed, so only the two
    // functions remain to be popped.
    for (int index = 1; const char* upvalue = lua_getupvalue(L, -1, index); ++index) {
        const bool found = lua_rawequal(L, -1, -3);
        lua_pop(L, 1);
        if (found) {
            name = upvalue;
            break;
        }
    }
    lua_pop(L, 2);
    return name;
}

std::string position(const lua_Debug& record)
{
    if (record.currentline > 0)
        return std::string(record.source) + ":" + std::to_string(record.currentline);
    if (record.currentpc < 1 || record.pcbase == -1)
        return record.what;
    // For example, lastlinedefined 40, pcbase 12 and currentpc 7 give "40:12+7".
    return std::to_string(record.lastlinedefined) + ":" + std::to_string(record.pcbase) + "+"
        + std::to_string(record.currentpc);
}

std::string levelLine(lua_State* L, int level, lua_Debug& record)
{
    std::string kind = record.namewhat ? record.namewhat : "";
    std::string name = record.name ? record.name : "";
    if (!record.name) {
        name = upvalueName(L, level, record);
        if (!name.empty())
            kind = "upval";
    }
    // Sixteen bytes hold any 32-bit level: two spaces, up to eleven characters, the colon and
    // space, and the terminator.
    char head[16];
    std::snprintf(head, sizeof head, "  %3d: ", level);
    return head + (kind.empty() ? std::string(9, ' ') : padded(kind, 9) + " ")
        + padded(name.empty() ? "[unnamed]" : name, 30) + " - " + position(record) + "\n";
}

// A traceback asked for while one is being written (from a hook) is dropped.
void writeTraceback(lua_State* L, const char* comment, int firstLevel)
{
    if (tWritingTraceback)
        return;
    kernel::ThreadFlagScope writing(tWritingTraceback);
    const int top = lua_gettop(L);
    std::string text = comment ? std::string(comment) + "\n" : "";
    lua_Debug record;
    for (int level = firstLevel;; ++level) {
        // Cleared for each level so that nothing from the previous level shows up in a field that
        // is not filled this time.
        std::memset(&record, 0, sizeof record);
        // Running past the outermost level ends the loop. A first level beyond the stack's depth
        // therefore logs just the comment and the closing dashes.
        if (!lua_getstack(L, level, &record))
            break;
        ZT_REQUIRE_AS(lua_getinfo(L, "Slnuc", &record) != 0, "lua_getinfo( L, (\"Slnuc\"), &ar ) != 0");
        text += levelLine(L, level, record);
    }
    text += "---------------------------------";
    ZtLua_alwaysLogString(text.c_str());
    lua_settop(L, top);
}

}

void ZtLua_dumpTraceback(lua_State* state, const char* comment)
{
    writeTraceback(state, comment, 0);
}

void ZtLua_dumpTracebackVerbose(lua_State* state, const char* comment)
{
    writeTraceback(state, comment, 0);
}

void ZtLua_dumpTracebackSkippingLevels(lua_State* state, const char* comment, int levels)
{
    // Level 0 is the function now running, so 1 starts the traceback at its caller.
    writeTraceback(state, comment, levels);
}

void dumpTrace(lua_State* state)
{
    // The empty comment is not null, so the traceback starts with a blank line; a null comment
    // would leave that line out.
    writeTraceback(state, "", 0);
}
