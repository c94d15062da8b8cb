// The debugger's values in the kernel configuration (namespaces ZtDebugger and ZtErrors), read
// in protected mode: a configuration that fails to build reads as empty.
#pragma once

#include <lua.h>

#include <optional>
#include <string>

namespace kernel::debugger {

// The string value of configuration[space][key]; empty when it is not a string.
std::string configurationString(lua_State* state, const char* space, const char* key);
// The number value (a string of digits counts); nothing when it is neither.
std::optional<double> configurationNumber(lua_State* state, const char* space, const char* key);
// False only when the value is the boolean false.
bool configurationNotFalse(lua_State* state, const char* space, const char* key);

}
