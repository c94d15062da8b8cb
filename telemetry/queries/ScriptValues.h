// Script values of the native libraries: fields of the table on top of the stack and strictly checked arguments.
#pragma once

#include "telemetry/capture/SimpleValueMap.h"
#include "telemetry/capture/TelemetryEventValue.h"

#include <cstdint>

struct lua_State;

namespace telemetry {

// Each sets t[name] on the table at the top of the stack.
void setTableIntField(lua_State* L, const char* name, int32_t value);
void setTableUnsignedField(lua_State* L, const char* name, uint32_t value);
// Converted to a number as unsigned.
void setTableUInt64Field(lua_State* L, const char* name, uint64_t value);
void setTableStringField(lua_State* L, const char* name, const char* text);
void setTableBooleanField(lua_State* L, const char* name, bool value);

// Raises the standard argument type error unless the argument is a boolean.
bool checkBooleanArg(lua_State* L, int argument);
// A script number as a signed 32-bit integer: truncated, NaN gives 0, values beyond the range its ends.
int32_t truncatedInt32(double value);

// A number argument as unsigned 64-bit: truncated, NaN and negatives give 0, 2^64 and above the maximum.
uint64_t checkUInt64Arg(lua_State* L, int argument);

// Pushes nil as the one result of a library function.
int pushNil(lua_State* L);
// Pushes an unsigned 64-bit count or time as a number.
void pushUInt64(lua_State* L, uint64_t value);
// Pushes nil, a number, a boolean or a string.
void pushEventValue(lua_State* L, const TelemetryEventValue& value);

// The table argument as metadata records: string keys with integer (truncated numbers) or boolean values; any other
// key or value raises an error.
SimpleValueMap checkSimpleValueMap(lua_State* L, int index);

}
