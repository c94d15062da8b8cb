/* The virtual machine's side of protected calls run by the kernel. */
#define lprotect_c
#define LUA_CORE

#include <string.h>

#include "lua.h"

#include "ldo.h"
#include "lkernel.h"
#include "lobject.h"
#include "lstate.h"
#include "lstring.h"


void luai_pusherrortext (lua_State *L, const char *text) {
  luaD_checkstack(L, 1);
  setsvalue2s(L, L->top, luaS_new(L, text));
  L->top++;
}


void luai_clearstatus (lua_State *L) {
  L->status = 0;
}


int luai_calldepth (lua_State *L) {
  return cast_int(L->ci - L->base_ci);
}
