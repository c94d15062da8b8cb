// Whether native objects may still call into the script state or release their references in it: not once the
// program turned the toolkit's callbacks off before closing the state, nor once the state is closing or closed.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua {

bool ScriptCallsAllowed();
// For the main state of a universe: also false once that universe's state closes.
bool ScriptCallsAllowed(lua_State* main);
// From now on the closing of L's universe is noticed; once per universe is enough, more does no harm.
void WatchForClose(lua_State* L);
// Puts under the registry key, when nothing is there yet, a userdata whose collection (at the latest as the state
// closes) calls the function; true when it put one.
bool PutSentinel(lua_State* L, const char* key, lua_CFunction collected);

}
