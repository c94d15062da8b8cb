// The "Quelt3DReplayEngine" library: registration, constants, the engine's life and its seek requests and results.
#include "telemetry/threed/ReplayEngineLibrary.h"

#include "quelt3d/commands/CommandTable.h"
#include "quelt3d/commands/CommandType.h"
#include "telemetry/database/NumberConversions.h"
#include "telemetry/queries/RunAccess.h"
#include "telemetry/queries/ScriptValues.h"
#include "telemetry/threed/ReplayEngine.h"
#include "telemetry/threed/ReplayEngineMethods.h"
#include "telemetry/threed/ReplayImageTable.h"

#include <cmath>
#include <string>

namespace telemetry {

// Lets scripts create and steer replay engines. An engine reaches a script as a userdata holding
// one pointer to a heap object, which the userdata owns until it is collected; the methods fetch
// that pointer from argument 1 and treat null as an engine already gone. Scripts post seek
// requests and later poll for the results. The name below is both the registry key of the
// metatable and the name of the global table, and `new` looks the metatable up, so registration
// has to come first.
const char* const replayEngineMetatable = "Quelt3DReplayEngine";

namespace {

using quelt3d::CompressedTextureFormat;
using quelt3d::commands::CommandType;

struct Constant {
    const char* name;
    int32_t value;
};

// Every call but the five that scripts never name.
constexpr Constant commandConstants[] = {
#define REPLAY_ENGINE_CONSTANT(Call, Base, Word, Id, Method) {"kCmd_" #Call, int32_t(CommandType::Cmd_##Call)},
    QUELT3D_COMMANDS(REPLAY_ENGINE_CONSTANT)
#undef REPLAY_ENGINE_CONSTANT
};

// The table above is filled from the whole command list; registerLibrary applies this filter, so
// these five never become kCmd_ fields.
bool unnamed(CommandType type)
{
    return type == CommandType::Cmd_Context3D_createRectangleTexture
           || type == CommandType::Cmd_Context3D_setSamplerStateAt
           || type == CommandType::Cmd_Quelt3D_requestContext3D
           || type == CommandType::Cmd_RectangleTexture3D_dispose
           || type == CommandType::Cmd_RectangleTexture3D_upload;
}

constexpr Constant libraryConstants[] = {
    {"kShaderType_Vertex", 0}, {"kShaderType_Fragment", 1}, {"kShaderType_Link", 2},
    {"NONE", 0},               {"ETC1", 1},                 {"PVRTC4", 2},
};

int32_t checkMovieVersion(lua_State* L, int argument)
{
    return truncatedInt32(luaL_checknumber(L, argument));
}

CompressedTextureFormat checkTextureFormat(lua_State* L, int argument)
{
    // Truncation comes before the range check, so 2.9 passes as 2 and -0.5 as 0, while 3 is
    // refused. The negated test also refuses NaN, which fails both comparisons.
    const double format = std::trunc(luaL_checknumber(L, argument));
    if (!(format >= 0 && format <= 2))
        luaL_argerror(L, argument, "texture format 0 (NONE), 1 (ETC1) or 2 (PVRTC4) expected");
    return CompressedTextureFormat(int(format));
}

// Gives a reference to the pointer inside the userdata, so that collect can null it in place. An
// argument 1 of another type raises a Lua error.
ReplayEngine*& engineBlock(lua_State* L)
{
    return *static_cast<ReplayEngine**>(luaL_checkudata(L, 1, replayEngineMetatable));
}

// Quelt3DReplayEngine:new(run, version, format, wireFrame)
int newEngine(lua_State* L)
{
    // Arguments start at 2 because the colon call passes the library table as 1. They are all
    // checked before anything is allocated.
    const uint32_t run = saturatingUnsigned<uint32_t>(luaL_checknumber(L, 2));
    const int32_t version = checkMovieVersion(L, 3);
    const CompressedTextureFormat format = checkTextureFormat(L, 4);
    const bool wireFrame = lua_toboolean(L, 5) != 0;
    // The block is nulled and given its metatable before the engine exists: if construction fails,
    // __gc finds null and has nothing to free, and once it succeeds the engine already has an
    // owner.
    auto** block = static_cast<ReplayEngine**>(lua_newuserdata(L, sizeof(ReplayEngine*)));
    *block = nullptr;
    luaL_getmetatable(L, replayEngineMetatable);
    lua_setmetatable(L, -2);
    *block = new ReplayEngine(run, version, format, wireFrame);
    return 1;
}

int collect(lua_State* L)
{
    // Scripts can reach __gc as a method, since the metatable is its own __index. Nulling the
    // pointer makes a second call delete null, which does nothing, and later methods see no
    // engine.
    ReplayEngine*& engine = engineBlock(L);
    delete engine;
    engine = nullptr;
    return 0;
}

int restart(lua_State* L)
{
    ReplayEngine* engine = checkEngine(L);
    // The arguments are checked even when the engine is gone, so a wrong one raises the same error
    // either way.
    const int32_t version = checkMovieVersion(L, 2);
    const CompressedTextureFormat format = checkTextureFormat(L, 3);
    const bool wireFrame = lua_toboolean(L, 4) != 0;
    if (engine)
        engine->restart(version, format, wireFrame);
    return 0;
}

int addSeekRequest(lua_State* L)
{
    ReplayEngine* engine = checkEngine(L);
    const uint32_t command = checkCommandIndex(L, 2);
    if (engine)
        engine->addSeekRequest(command);
    return 0;
}

int cancelAllSeekRequests(lua_State* L)
{
    if (ReplayEngine* engine = checkEngine(L))
        engine->cancelAllSeekRequests();
    return 0;
}

int getProgress(lua_State* L)
{
    ReplayEngine* engine = checkEngine(L);
    lua_pushnumber(L, engine ? engine->getProgress() : 0.0);
    return 1;
}

// The frame of an error as TelemetryRun.getFrameAtTime numbers it; 0 when the run has no frames or is closed.
lua_Number errorFrame(lua_State* L, uint32_t run, uint64_t time)
{
    ScriptRunGuard guard(L, run, false);
    return guard.run() ? lua_Number(errorFrameAt(*guard.run()->database, time)) : 0;
}

// The newest result: command, image table, render target, surface, then error code, frame and text, or nil.
int getNextSeekResult(lua_State* L)
{
    ReplayEngine* engine = checkEngine(L);
    ReplayResult result;
    bool taken = false;
    // Empties the queue and keeps the last result: with commands 10, 20 and 30 waiting, the script
    // gets 30 and the two older pictures are dropped.
    while (engine && engine->takeResult(result))
        taken = true;
    if (!taken) {
        lua_pushnil(L);
        return 1;
    }
    const auto makeImage = *static_cast<CanvasImageMaker*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_pushnumber(L, result.command);
    // The image slot is filled in both branches, by a table or nil, so the values after it keep
    // their positions.
    if (result.canvas)
        pushReplayImageTable(L, std::move(result.canvas), makeImage);
    else
        lua_pushnil(L);
    lua_pushnumber(L, result.renderTarget);
    lua_pushnumber(L, result.surface);
    // Code 0 means no replay error; three nils keep the count at seven.
    if (result.errorCode == 0) {
        lua_pushnil(L);
        lua_pushnil(L);
        lua_pushnil(L);
        return 7;
    }
    lua_pushnumber(L, result.errorCode);
    lua_pushnumber(L, errorFrame(L, engine->run(), result.errorTime));
    lua_pushlstring(L, result.errorText.data(), result.errorText.size());
    return 7;
}

// getNextSeekResult is not listed because it needs an upvalue, which luaL_register does not bind.
const luaL_Reg engineMethods[] = {
    {"__gc", collect},
    {"restart", restart},
    {"addSeekRequest", addSeekRequest},
    {"cancelAllSeekRequests", cancelAllSeekRequests},
    {"getProgress", getProgress},
    {nullptr, nullptr},
};

void registerMethods(lua_State* L, CanvasImageMaker makeImage)
{
    luaL_newmetatable(L, replayEngineMetatable);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    // With a null name, luaL_register fills the table on top of the stack, so the metatable must
    // still be there for both calls.
    luaL_register(L, nullptr, engineMethods);
    luaL_register(L, nullptr, replayEngineRunMethods);
    *static_cast<CanvasImageMaker*>(lua_newuserdata(L, sizeof(CanvasImageMaker))) = makeImage;
    // Takes the userdata with the image maker off the stack as upvalue 1, where getNextSeekResult
    // reads it.
    lua_pushcclosure(L, getNextSeekResult, 1);
    lua_setfield(L, -2, "getNextSeekResult");
    lua_pop(L, 1);
}

void setConstant(lua_State* L, const Constant& constant)
{
    lua_pushnumber(L, constant.value);
    lua_setfield(L, -2, constant.name);
}

void registerLibrary(lua_State* L)
{
    lua_getglobal(L, replayEngineMetatable);
    // An existing global table is extended, not replaced. A new one is pushed twice because
    // lua_setglobal pops one copy and the fields below need the other.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setglobal(L, replayEngineMetatable);
    }
    lua_pushcfunction(L, newEngine);
    lua_setfield(L, -2, "new");
    for (const Constant& constant : libraryConstants)
        setConstant(L, constant);
    for (const Constant& constant : commandConstants)
        if (!unnamed(CommandType(constant.value)))
            setConstant(L, constant);
    lua_pop(L, 1);
}

}

ReplayEngine* checkEngine(lua_State* L)
{
    return engineBlock(L);
}

uint32_t checkCommandIndex(lua_State* L, int argument)
{
    return saturatingUnsigned<uint32_t>(luaL_checknumber(L, argument));
}

void registerQuelt3DReplayEngine(lua_State* L, CanvasImageMaker makeImage)
{
    registerMethods(L, makeImage);
    registerLibrary(L);
}

}
