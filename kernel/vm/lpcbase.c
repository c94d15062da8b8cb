/* Chunk-wide instruction numbers: each function's pc base. */
#define lpcbase_c
#define LUA_CORE

#include "lua.h"

#include "lkernel.h"
#include "lobject.h"


/* parent before its children, children in order */
int luai_numberinstructions (Proto *p, int start) {
  int next = start + p->sizecode;
  int i;
  p->pcbase = start;
  for (i = 0; i < p->sizep; i++)
    next = luai_numberinstructions(p->p[i], next);
  return next;
}
