// The text of a script call stack for the console log.
#pragma once

#include <optional>
#include <string>

struct lua_State;

namespace pelisca {

// The heading (when given) and "\r\n", then per level "  %3d: ", the kind of name and a blank, the
// function's name (or "[unnamed]"), " - " and its place, and "\r\n"; "Lua traceback empty." and "\r\n"
// when there is no level; then 33 dashes. With `nameUpvalues` a function called without a name takes
// the name of its caller's upvalue that holds it, of the kind "upval". Nothing (and the caller logs
// nothing) when a traceback is being built on this thread already. Leaves the stack as it was.
std::optional<std::string> BuildLuaTraceback(lua_State* state, const char* heading, bool nameUpvalues);

// While one lives, this thread is building a traceback.
class LuaTracebackScope {
public:
    LuaTracebackScope();
    ~LuaTracebackScope();
    LuaTracebackScope(const LuaTracebackScope&) = delete;
    LuaTracebackScope& operator=(const LuaTracebackScope&) = delete;

    // False when another scope of this thread was alive when this one began.
    bool first() const { return first_; }

private:
    bool first_;
};

}
