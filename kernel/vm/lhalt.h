/* Halts: breakpoints that replace an instruction by HALT and call a hook before running it. */
#ifndef lhalt_h
#define lhalt_h

#include "lobject.h"

/* the instruction at a 0-based place, read through the halt table when a HALT sits there */
LUAI_FUNC Instruction luai_savedinstruction (const Proto *p, int pc);

/* a halt's hook in place of the thread's hook while the halt runs */
typedef struct luai_HaltScope {
  lua_State *L;
  lua_Hook previous;  /* the thread's hook before the halt */
  lua_Hook halthook;
} luai_HaltScope;

/* sets the halt mask and makes the halt's hook the thread's */
LUAI_FUNC luai_HaltScope luai_beginhalt (lua_State *L, lua_Hook halthook);
/* clears the halt mask; the thread's previous hook returns unless the halt's hook set another */
LUAI_FUNC void luai_endhalt (luai_HaltScope *scope);

#endif
