// Stepping: the hook every debugged state carries (a poll every 10000 instructions, with
// coverage folded in), the nub of each state and the step intentions with which halts end.
#pragma once

#include "kernel/source/lua_native_interface/ZtNamedIntegers.h"

#include <lua.h>

#include <cstdint>

namespace kernel::debugger {

enum StepIntention : int32_t { run = 0, stepIn = 1, stepOut = 2, stepOver = 3, stepTo = 4 };

// The named-integer set "Step Intention".
extern const ZtNamedIntegers stepIntentionNames;

// Gives the state the periodic hook (the universe's debug hook for every new state).
void installPeriodicHook(lua_State* state);
// Arms the state's nub for the intention (target: the line of StepTo); Run clears it, clears
// halt-all and restores the periodic hook. Nothing on the debug-loop thread.
void armStep(lua_State* state, int32_t intention, int32_t target);

}
