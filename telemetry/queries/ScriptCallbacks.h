// Calls from native code into script functions the scripts define: FeedHandler's and global hooks.
#pragma once

struct lua_State;

namespace telemetry {

// Calls FeedHandler[function] with the `arguments` values on top of the stack, in protected mode
// with no message handler: the lookup and the call both fail as script errors. Replaces the
// arguments by `results` values, or by the error message; returns the status of lua_pcall.
int callFeedHandler(lua_State* L, const char* function, int arguments, int results);
// The same for a global function.
int callGlobalFunction(lua_State* L, const char* function, int arguments, int results);

// The error message on top of the stack as text for the log.
const char* scriptErrorText(lua_State* L);

}
