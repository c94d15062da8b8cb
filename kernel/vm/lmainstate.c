/* lua_getmainstate: the main thread of a state's global state. */
#define lmainstate_c
#define LUA_CORE

#include "lua.h"

#include "lstate.h"


LUA_API lua_State *lua_getmainstate (lua_State *L) {
  return G(L)->mainthread;
}
