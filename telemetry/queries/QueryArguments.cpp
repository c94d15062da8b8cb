// Reading the query functions' arguments.
#include "telemetry/queries/QueryArguments.h"

#include "telemetry/database/NumberConversions.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/ScriptValues.h"

#include "kernel/Tessivar.h"

#include <cstring>

namespace telemetry {

namespace {

// Turns the Lua arguments of the query functions into native values, with frames going from the
// scripts' 1-based numbers to 0-based ones. The opt readers test for none or nil first and hand
// every other value to the matching check reader, so a wrong type still raises a Lua error. The
// filter table is more lenient: a field of the wrong type is skipped and the request keeps the
// value it was constructed with.
bool isAbsent(lua_State* L, int argument)
{
    return lua_isnoneornil(L, argument);
}

// The number field of the table at `table`, when it is a number.
bool numberField(lua_State* L, int table, const char* name, lua_Number& value)
{
    lua_getfield(L, table, name);
    // Tests the exact type, so a numeric string such as "5" does not count as a number here.
    const bool present = lua_type(L, -1) == LUA_TNUMBER;
    if (present)
        value = lua_tonumber(L, -1);
    // Popped whether or not the field matched, so the stack is level for the next field.
    lua_pop(L, 1);
    return present;
}

}

int32_t checkFrameArg(lua_State* L, int argument)
{
    const int32_t frame = truncatedInt32(luaL_checknumber(L, argument));
    // INT32_MIN is passed through because subtracting 1 from it would overflow; otherwise 1
    // becomes 0 and 0 becomes -1.
    return frame == INT32_MIN ? frame : frame - 1;
}

int32_t optFrameArg(lua_State* L, int argument, int32_t absent)
{
    return isAbsent(L, argument) ? absent : checkFrameArg(L, argument);
}

bool optBooleanArg(lua_State* L, int argument)
{
    return !isAbsent(L, argument) && checkBooleanArg(L, argument);
}

// Compared with the terminating zero, so that only the exact texts match.
ValueSummary checkSummaryArg(lua_State* L, int argument)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, argument, &length);
    const struct {
        const char* name;
        ValueSummary summary;
    } summaries[] = {{"average", ValueSummary::average}, {"peak", ValueSummary::peak}, {"current", ValueSummary::current}};
    for (const auto& known : summaries)
        if (length == std::strlen(known.name) && std::memcmp(text, known.name, length) == 0)
            return known.summary;
    luaL_error(L, "Invalid memory summary type");
    // Not reached, since luaL_error does not return; it only gives the function a value on every
    // path.
    return ValueSummary::current;
}

ValueSummary optSummaryArg(lua_State* L, int argument)
{
    return isAbsent(L, argument) ? ValueSummary::current : checkSummaryArg(L, argument);
}

AggregationRequest readSamplerFilter(lua_State* L, int argument, TelemetryDataBase& database, int32_t first,
                                     int32_t last)
{
    AggregationRequest request;
    request.firstFrame = first;
    request.lastFrame = last;
    if (!lua_istable(L, argument))
        return request;
    lua_getfield(L, argument, "filterMetric");
    if (lua_type(L, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* name = lua_tolstring(L, -1, &length);
        // Interned before the pop below, because Lua guarantees the name's memory only while the
        // string is on the stack.
        request.filterMetric = internString(database.strings, std::string_view(name, length));
    }
    lua_pop(L, 1);
    lua_Number value = 0;
    if (numberField(L, argument, "startTime", value))
        request.startTime = saturatingUnsigned<uint64_t>(value);
    // An endTime is what switches the request from frames to times; a startTime alone is stored
    // but leaves useFrames as it was.
    if (numberField(L, argument, "endTime", value)) {
        request.endTime = saturatingUnsigned<uint64_t>(value);
        request.useFrames = false;
    }
    if (numberField(L, argument, "numAggregatedMetrics", value))
        request.numAggregatedMetrics = truncatedInt32(value);
    return request;
}

std::ofstream openCaptureArg(lua_State* L, int argument)
{
    // A file that cannot be opened raises no script error, so the caller has to test the returned
    // stream.
    return std::ofstream(luaL_checkstring(L, argument), std::ios::binary | std::ios::trunc);
}

}
