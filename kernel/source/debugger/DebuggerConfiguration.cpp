// Reading the debugger's configuration values.
#include "kernel/source/debugger/DebuggerConfiguration.h"

#include "kernel/source/lua_native_interface/KrConfiguration.h"

namespace kernel::debugger {

namespace {

// Fetches one value from the two-level configuration table and turns it into a C++ value. Each
// reader hands withValue a small function; withValue runs pushValue under lua_pcall, so an error
// while the configuration is built arrives as nil, and then restores the caller's stack.
struct Lookup {
    const char* space;
    const char* key;
};

// Leaves configuration[space][key] as the only value of the protected call.
int pushValue(lua_State* L)
{
    const auto* lookup = static_cast<const Lookup*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    // The stack was just emptied, so the table is at index 1; returning nothing still gives the
    // caller nil, because the lua_pcall asks for one result.
    if (KrConfiguration_push(L) < 1 || !lua_istable(L, 1))
        return 0;
    lua_getfield(L, 1, lookup->space);
    if (!lua_istable(L, -1))
        return 0;
    lua_getfield(L, -1, lookup->key);
    return 1;
}

// Calls use with the value on top, or with nil; the stack is left as it was.
template <typename Use>
auto withValue(lua_State* L, const char* space, const char* key, Use use)
{
    const int top = lua_gettop(L);
    Lookup lookup{space, key};
    lua_checkstack(L, 2);
    lua_pushcfunction(L, pushValue);
    lua_pushlightuserdata(L, &lookup);
    if (lua_pcall(L, 1, 1, 0) != 0) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    // The result must own its data, since the value leaves the stack next and a string's text
    // could then be collected.
    auto result = use(L);
    lua_settop(L, top);
    return result;
}

}

std::string configurationString(lua_State* L, const char* space, const char* key)
{
    return withValue(L, space, key, [](lua_State* state) {
        size_t length = 0;
        // Testing the type keeps numbers out, which lua_tolstring would otherwise convert.
        const char* text = lua_type(state, -1) == LUA_TSTRING ? lua_tolstring(state, -1, &length) : nullptr;
        return text ? std::string(text, length) : std::string();
    });
}

std::optional<double> configurationNumber(lua_State* L, const char* space, const char* key)
{
    return withValue(L, space, key, [](lua_State* state) -> std::optional<double> {
        if (!lua_isnumber(state, -1))
            return std::nullopt;
        return lua_tonumber(state, -1);
    });
}

bool configurationNotFalse(lua_State* L, const char* space, const char* key)
{
    return withValue(L, space, key, [](lua_State* state) {
        return !(lua_type(state, -1) == LUA_TBOOLEAN && !lua_toboolean(state, -1));
    });
}

}
