// Chunk loading with a caller's environment, and code capture.
#include "kernel/source/lua_native_interface/ZtLuaChunk.h"

#include "kernel/source/lua_native_interface/ProgramErrors.h"
#include "kernel/source/lua_native_interface/UniverseRecord.h"

#include <lauxlib.h>

#include <cstring>

namespace {

const char* const codeChunkField = "< code chunk >";
const char* const chunkNameField = "< chunk name >";

void applyEnvironment(lua_State* L, int environmentIndex)
{
    // A nil environment leaves the chunk with the one it was loaded with, the state's default.
    if (lua_isnil(L, environmentIndex))
        return;
    luaL_checktype(L, environmentIndex, LUA_TTABLE);
    // Setting the environment pops this copy, so the chunk is on top again and the caller's
    // environment stays in its slot.
    lua_pushvalue(L, environmentIndex);
    if (!lua_setfenv(L, -2))
        ZtThrowProgramError("Could not set function environment.");
}

// The chunk on top reads and writes its environment through a new one that also holds its text.
void wrapEnvironment(lua_State* L, const char* buffer, size_t length, const char* chunkName)
{
    luaL_checkstack(L, 4, "code capture");
    // The new environment has room for the two captured fields. They are stored in it directly, so
    // the environment chosen by the caller is not changed.
    lua_createtable(L, 0, 2);
    lua_pushlstring(L, buffer, length);
    lua_setfield(L, -2, codeChunkField);
    if (chunkName) {
        lua_pushstring(L, chunkName);
        lua_setfield(L, -2, chunkNameField);
    }
    lua_createtable(L, 0, 2);
    // The stack is chunk, new environment, metatable, so the chunk is at -3. Its present
    // environment becomes both __index and __newindex: reads of absent names and writes of new
    // globals pass through to it.
    lua_getfenv(L, -3);
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, "__index");
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_setfenv(L, -2);
}

// Whatever fails while capturing leaves the loaded chunk as it is.
void captureCode(lua_State* L, const char* buffer, size_t length, const char* chunkName)
{
    const ZtLuaUniverse* universe = kernel::universeOf(L);
    // Nothing is captured without a debugger, even when a hook is set. With one, either the hook
    // or the capturing flag is enough.
    if (!universe || !universe->debugger || (!universe->codeCaptureHook && !universe->codeCapturing))
        return;
    const int top = lua_gettop(L);
    try {
        // Wrapping comes before the hook, so a hook that looks at the chunk on top finds the
        // captured text already in its environment.
        if (universe->codeCapturing)
            wrapEnvironment(L, buffer, length, chunkName);
        if (universe->codeCaptureHook)
            universe->codeCaptureHook(L, buffer, length, chunkName);
    } catch (...) {
    }
    // Drops whatever an interrupted wrap or the hook left behind, so the chunk is on top again as
    // ZtLua_loadChunkFromBuffer expects.
    lua_settop(L, top);
}

// Pushes a raw field of the environment of the script function at the index.
int pushEnvironmentField(lua_State* L, int index, const char* field)
{
    // Native functions are turned away, as only loaded chunks get a capturing environment.
    // Functions created by a captured chunk inherit its environment, so they lead to the same text
    // and name.
    if (lua_type(L, index) != LUA_TFUNCTION || lua_iscfunction(L, index))
        return 0;
    luaL_checkstack(L, 2, "chunk field");
    lua_getfenv(L, index);
    if (lua_type(L, -1) == LUA_TTABLE) {
        lua_pushstring(L, field);
        // A raw read finds only fields held by the environment itself. An ordinary one would
        // follow __index into the wrapped environment and could pick up a field that is not this
        // chunk's.
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (!lua_isnil(L, -1))
            return 1;
    }
    lua_pop(L, 1);
    return 0;
}

}

int ZtLua_loadChunkFromBuffer(lua_State* L, const char* buffer, size_t length, const char* chunkName)
{
    const int environmentIndex = lua_gettop(L);
    ZT_LUA_REQUIRE(L, 0 < environmentIndex);
    // Only the VM sees the substitute name. Capture below receives the original null, so no name
    // field is stored for an unnamed chunk.
    const int status = luaL_loadbuffer(L, buffer, length, chunkName ? chunkName : "< anonymous >");
    if (status == 0) {
        ZT_LUA_REQUIRE_AS(L, !lua_iscfunction(L, -1), "!lua_iscfunction( L, -1 )");
        applyEnvironment(L, environmentIndex);
        captureCode(L, buffer, length, chunkName);
    }
    // The chunk or the error message lies just above the environment, and removing the environment
    // moves it down into that slot. This happens for failed loads too, so the stack height is the
    // same either way.
    lua_remove(L, environmentIndex);
    return status;
}

int ZtLua_loadChunkFromString(lua_State* L, const char* text, const char* chunkName)
{
    return ZtLua_loadChunkFromBuffer(L, text, std::strlen(text), chunkName);
}

int ZtLua_pcallChunkFromBuffer(lua_State* L, const char* buffer, size_t length, const char* chunkName)
{
    const int status = ZtLua_loadChunkFromBuffer(L, buffer, length, chunkName);
    // A failed load returns before any call, with its message already in the environment's slot.
    return status != 0 ? status : lua_pcall(L, 0, LUA_MULTRET, 0);
}

int ZtLua_pcallChunkFromString(lua_State* L, const char* text, const char* chunkName)
{
    return ZtLua_pcallChunkFromBuffer(L, text, std::strlen(text), chunkName);
}

int ZtLua_callChunkFromBuffer(lua_State* L, const char* buffer, size_t length, const char* chunkName)
{
    const int environmentIndex = lua_gettop(L);
    if (ZtLua_pcallChunkFromBuffer(L, buffer, length, chunkName) != 0)
        lua_error(L);
    // The results start in the environment's slot. With the environment at 5 and three results the
    // top is 7, giving 7 - 5 + 1 = 3; with none the top is 4, giving 0.
    return lua_gettop(L) - environmentIndex + 1;
}

int ZtLua_callChunkFromString(lua_State* L, const char* text, const char* chunkName)
{
    return ZtLua_callChunkFromBuffer(L, text, std::strlen(text), chunkName);
}

int ZtLua_loadAndCaptureChunk_L(lua_State* L)
{
    size_t length = 0;
    const char* code = luaL_checklstring(L, 1, &length);
    const char* chunkName = luaL_checkstring(L, 2);
    // The environment has to be on top for the load, above the script's own arguments.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    if (ZtLua_loadChunkFromBuffer(L, code, length, chunkName) != 0)
        lua_error(L);
    return 1;
}

int ZtLua_getFunctionCodeChunk(lua_State* L, int index)
{
    return pushEnvironmentField(L, index, codeChunkField);
}

int ZtLua_getFunctionChunkName(lua_State* L, int index)
{
    return pushEnvironmentField(L, index, chunkNameField);
}

ZtCodeCaptureHook ZtLua_setCodeCaptureHook(ZtLuaUniverse* universe, ZtCodeCaptureHook hook)
{
    ZT_REQUIRE(universe);
    // The previous setting is returned so that a caller can put it back later.
    const ZtCodeCaptureHook previous = universe->codeCaptureHook;
    universe->codeCaptureHook = hook;
    return previous;
}

int32_t ZtLua_setCodeCapturing(ZtLuaUniverse* universe, int32_t capturing)
{
    ZT_REQUIRE(universe);
    const int32_t previous = universe->codeCapturing;
    universe->codeCapturing = capturing;
    return previous;
}

ZtCodeCaptureHook ZtLua_getCodeCaptureHook(ZtLuaUniverse* universe)
{
    // A null universe reads as having no hook, whereas the setters require a universe.
    return universe ? universe->codeCaptureHook : nullptr;
}

int32_t ZtLua_getCodeCapturing(ZtLuaUniverse* universe)
{
    return universe ? universe->codeCapturing : 0;
}
