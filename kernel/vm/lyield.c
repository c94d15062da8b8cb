/* Whether the running thread may yield: a coroutine with no native call level since its resumption. */
#define lyield_c
#define LUA_CORE

#include "lua.h"

#include "lkernel.h"
#include "lstate.h"


int luai_canyield (lua_State *L) {
  return L != G(L)->mainthread && L->nCcalls <= L->baseCcalls;
}
