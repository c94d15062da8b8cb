/* Halts: breakpoints that replace an instruction by HALT and call a hook before running it. */
#ifndef lhalt_h
#define lhalt_h

#include "lobject.h"

/* the instruction at a 0-based place, read through the halt table when a HALT sits there */
LUAI_FUNC Instruction luai_savedinstruction (const Proto *p, int pc);

#endif
