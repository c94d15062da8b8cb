// The replay engine's methods over its run: command ranges and lists, the nearest draw, and the shaders of commands.
#include "quelt3d/commands/Command3D.h"
#include "telemetry/queries/RunAccess.h"
#include "telemetry/queries/ScriptValues.h"
#include "telemetry/threed/CommandRangeSearch.h"
#include "telemetry/threed/ProgramEdits.h"
#include "telemetry/threed/ReplayEngine.h"
#include "telemetry/threed/ReplayEngineMethods.h"

#include <algorithm>
#include <optional>

namespace telemetry {

namespace {

// Answers script queries about the commands recorded in an engine's run and edits the shaders of
// those commands. Each method checks its arguments, then passes a body to withEngineRun, which
// finds the run by the engine's id, holds it while the body works on the database, and supplies
// the result for a closed run. The replay thread is not asked for anything here: edits go into the
// run's database, where a replay looks for edited uploads.
constexpr uint32_t noCommand = 4294967295u;

// The calling pattern of the run methods: body(database) pushes its results and returns their count; without an
// open run (or engine) it gives `closed` (nil, no value, false or nothing).
enum class Closed { nil, nothing, falseValue };

// The guard sits in an optional because without an engine there is no run id to build it from. It
// lives until the body has returned, so the database reference must not be kept beyond the body.
template <typename Body>
int withEngineRun(lua_State* L, Closed closed, Body body)
{
    ReplayEngine* engine = checkEngine(L);
    std::optional<ScriptRunGuard> guard;
    if (engine)
        guard.emplace(L, engine->run(), false);
    if (!guard || !guard->run()) {
        // The returned number is the count of Lua results, so `nothing` gives none at all while
        // the other two push one value.
        if (closed == Closed::nothing)
            return 0;
        if (closed == Closed::nil)
            lua_pushnil(L);
        else
            lua_pushboolean(L, false);
        return 1;
    }
    return body(*guard->run()->database);
}

// Slot 0 counts towards the size although commands are numbered from 1: a size of 101 means the
// last command is 100.
uint32_t lastCommandIndex(const TelemetryDataBase& database)
{
    return database.threeDCommands.size() - 1;
}

// (first frame, last frame, stop at present) -> first and last command, or nil.
int getCommandRangeForSegments(lua_State* L)
{
    // Arguments are read before withEngineRun takes the guard, so a bad one raises its error while
    // no run is held.
    const uint64_t first = checkUInt64Arg(L, 2);
    const uint64_t last = checkUInt64Arg(L, 3);
    const bool stopAtPresent = checkBooleanArg(L, 4);
    return withEngineRun(L, Closed::nil, [&](const TelemetryDataBase& database) {
        const std::optional<CommandRange> range = commandRangeForSegments(database, first, last, stopAtPresent);
        if (!range)
            return pushNil(L);
        lua_pushnumber(L, range->first);
        lua_pushnumber(L, range->last);
        return 2;
    });
}

void pushCommandEntry(lua_State* L, TelemetryDataBase& database, uint32_t index, bool detailed)
{
    const quelt3d::commands::Command3D& command = *database.threeDCommands.at(index);
    lua_createtable(L, 0, 3);
    setTableUnsignedField(L, "id", command.commandId);
    setTableIntField(L, "commandType", int32_t(command.getType()));
    // The command's text comes as a string handle, which the database's string table turns into
    // characters.
    setTableStringField(L, "dump", database.strings.getStringOrEmpty(database.getThreeDCommandText(index, detailed)));
}

// (first, last, detailed) -> the commands' entries and how many of them stand for state collapsed in 3D standby.
int getCommandsInRange(lua_State* L)
{
    // Replays start at command 1, so a request from 0 is moved up to it.
    const uint32_t first = std::max(checkCommandIndex(L, 2), 1u);
    const uint32_t requestedLast = checkCommandIndex(L, 3);
    const bool detailed = lua_toboolean(L, 4) != 0;
    return withEngineRun(L, Closed::nil, [&](TelemetryDataBase& database) {
        // A last index past the end, such as 4294967295, means up to the newest command.
        const uint32_t last = std::min(requestedLast, lastCommandIndex(database));
        // The comparison keeps the unsigned difference from wrapping: 5 to 9 gives 5 entries, 9 to
        // 5 gives 0.
        const uint32_t count = last >= first ? last - first + 1 : 0;
        // The count is only a size hint, capped because Lua takes it as an int.
        lua_createtable(L, int(std::min<uint32_t>(count, INT32_MAX)), 0);
        for (uint32_t k = 0; k < count; ++k) {
            pushCommandEntry(L, database, first + k, detailed);
            // Lua lists start at 1: with first 5, command 5 lands in entry 1 and command 6 in
            // entry 2.
            lua_rawseti(L, -2, int(k + 1));
        }
        const uint64_t standbyExit = database.standbyExitCommandCount;
        // Counted from `first`: with a standby count of 12, first 5 gives 7, and first 12 or later
        // gives 0 where the unsigned subtraction would wrap.
        pushUInt64(L, first < standbyExit ? standbyExit - first : 0);
        return 2;
    });
}

// (index, forward) -> the nearest draw after or before the index, 4294967295 for none.
int findClosestCmdDrawTriangles(lua_State* L)
{
    const uint32_t start = checkCommandIndex(L, 2);
    const bool forward = checkBooleanArg(L, 3);
    return withEngineRun(L, Closed::nil, [&](const TelemetryDataBase& database) {
        lua_pushnumber(L, findClosestDrawTriangles(database, start, forward).value_or(noCommand));
        return 1;
    });
}

// (index, vertex rgba, fragment rgba) -> {vertexShaderCode, fragmentShaderCode, isModified, programID,
// commandType}, or no value.
int getShaderForCommand(lua_State* L)
{
    const uint32_t index = checkCommandIndex(L, 2);
    const bool vertexRgba = checkBooleanArg(L, 3);
    const bool fragmentRgba = checkBooleanArg(L, 4);
    return withEngineRun(L, Closed::nothing, [&](const TelemetryDataBase& database) {
        // The Lua function of the same name hides the database one from ordinary lookup; the call
        // finds it through the namespace of its database argument. The three shader methods below
        // rely on the same rule.
        const std::optional<ShaderRecord> shader = getShaderForCommand(database, index, vertexRgba, fragmentRgba);
        // A command without a shader gives no value, just as a closed run does, so scripts cannot
        // tell the two apart.
        if (!shader)
            return 0;
        lua_createtable(L, 0, 5);
        // Passing the length keeps the text whole even if it contains zero bytes.
        lua_pushlstring(L, shader->vertexText.data(), shader->vertexText.size());
        lua_setfield(L, -2, "vertexShaderCode");
        lua_pushlstring(L, shader->fragmentText.data(), shader->fragmentText.size());
        lua_setfield(L, -2, "fragmentShaderCode");
        setTableBooleanField(L, "isModified", shader->modified);
        setTableUInt64Field(L, "programID", shader->program);
        setTableIntField(L, "commandType", shader->kind);
        return 1;
    });
}

int isShaderForCommandModified(lua_State* L)
{
    const uint32_t index = checkCommandIndex(L, 2);
    return withEngineRun(L, Closed::falseValue, [&](const TelemetryDataBase& database) {
        lua_pushboolean(L, isShaderForCommandModified(database, index));
        return 1;
    });
}

// (index, vertex text, fragment text) -> {errorCode, offset, length, shaderType}.
int uploadShaderForCommand(lua_State* L)
{
    const uint32_t index = checkCommandIndex(L, 2);
    // These pointers belong to the Lua strings in arguments 3 and 4 and stay valid while those
    // remain on the stack, which covers the body below.
    const char* vertexText = luaL_checkstring(L, 3);
    const char* fragmentText = luaL_checkstring(L, 4);
    return withEngineRun(L, Closed::nil, [&](TelemetryDataBase& database) {
        const quelt3d::shaders::VuldError error = uploadShaderForCommand(database, index, vertexText, fragmentText);
        // The table is returned whatever the outcome, so scripts must read errorCode; nil means
        // only that there was no open run.
        lua_createtable(L, 0, 4);
        setTableIntField(L, "errorCode", error.code);
        setTableIntField(L, "offset", error.position);
        setTableIntField(L, "length", error.length);
        setTableIntField(L, "shaderType", error.shaderType);
        return 1;
    });
}

int revertShaderForCommand(lua_State* L)
{
    const uint32_t index = checkCommandIndex(L, 2);
    return withEngineRun(L, Closed::nothing, [&](TelemetryDataBase& database) {
        revertShaderForCommand(database, index);
        return 0;
    });
}

}

// Stands outside the unnamed namespace, and the header declares it extern, because a const array
// would otherwise be local to this file and registerMethods could not link to it.
const luaL_Reg replayEngineRunMethods[] = {
    {"getCommandRangeForSegments", getCommandRangeForSegments},
    {"getCommandsInRange", getCommandsInRange},
    {"findClosestCmdDrawTriangles", findClosestCmdDrawTriangles},
    {"getShaderForCommand", getShaderForCommand},
    {"isShaderForCommandModified", isShaderForCommandModified},
    {"uploadShaderForCommand", uploadShaderForCommand},
    {"revertShaderForCommand", revertShaderForCommand},
    {nullptr, nullptr},
};

}
