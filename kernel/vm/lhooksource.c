/* The source of the script function a hook was called for, pushed as the prototype's own string. */
#define lhooksource_c
#define LUA_CORE

#include "lua.h"

#include "ldo.h"
#include "lkernel.h"
#include "lobject.h"
#include "lstate.h"


int luai_pushhooksource (lua_State *L, const lua_Debug *ar) {
  CallInfo *ci = L->base_ci + ar->i_ci;
  Proto *p;
  if (ar->i_ci == 0 || !isLua(ci)) return 0;
  p = ci_func(ci)->l.p;
  if (p->source == NULL) return 0;
  luaD_checkstack(L, 1);
  setsvalue2s(L, L->top, p->source);
  L->top++;
  return 1;
}
