// Line coverage: how often each script line ran, per source, counted by a VM hook that the setup
// procedure "Coverage" installs on every universe's main state (states inherit it); a second mode
// counts instructions instead. Scripts read the results through the coverage table.
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <lua.h>

// Choose the mode before the first universe opens.
ZT_API void KrLuaCoverage_enableLineCoverage(void);
ZT_API void KrLuaCoverage_enableInstructionCoverage(void);
// Registers the setup procedure "Coverage".
ZT_API void KrLuaCoverage_initCoverage(void);
// Pushes a new table of currentResults, traceLines, setDumpData and getDumpData; returns 1.
ZT_API int KrLuaCoverage_push(lua_State* state);

namespace kernel {

// For a host hook that folds coverage in: ORs the coverage mask into the mask and makes a positive
// coverage count the least count (a count of 0 becomes it).
void mergeCoverageHook(int& mask, int& count);
int coverageCount();
bool lineCoverageOn();
// The line hook: counts a line event of a script function.
void countCoveredLine(lua_State* state, lua_Debug* record);
// Counts the event in whichever mode coverage runs (nothing when it is off).
void countCoverage(lua_State* state, lua_Debug* record);

}
