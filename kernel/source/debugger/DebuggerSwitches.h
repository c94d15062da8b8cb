// The debugger's process-wide switches (break on halt, break on throw, halt all threads, pulling
// breakpoints, the break-suppression text) and the script functions over them.
#pragma once

#include <lua.h>

#include <string>

namespace kernel::debugger {

// The switches as a state sees them: a boolean global ZtBreakOnHalt, ZtBreakOnThrow or
// ZtPrintLogOnThrow overrides the process-wide value (printing the log is on without one).
bool breakOnHalt(lua_State* state);
bool breakOnThrow(lua_State* state);
bool printLogOnThrow(lua_State* state);

bool haltAllThreadsOn();
void clearHaltAllThreads();
bool pullBreakpointsOn();

// Whether the suppression pattern (the global ZtBreakSuppressionText, else the stored text when
// it is not empty) is found in the message by string.find.
bool breakSuppressed(lua_State* state, const std::string& message);

// Script functions, also given to the debugger's scripts.
int getBreakOnThrow(lua_State* state);
int setBreakOnThrow(lua_State* state);
int getBreakOnHalt(lua_State* state);
int setBreakOnHalt(lua_State* state);
int haltAllThreads(lua_State* state);

// halt, the switches' getters and setters, haltAllThreads, the suppression text and
// ZtDebugClearHook as globals of the state.
void installDebuggerGlobals(lua_State* state);

}
