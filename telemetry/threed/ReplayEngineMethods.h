// What the replay engine's script methods share: the engine argument, their numbers and the run-based methods.
#pragma once

#include "kernel/Tessivar.h"

#include <cstdint>

namespace telemetry {

class ReplayEngine;

extern const char* const replayEngineMetatable;

// Argument 1 as an engine userdata; null once collected.
ReplayEngine* checkEngine(lua_State* L);
// A command index: truncated, NaN and negatives 0, past 32 bits 4294967295.
uint32_t checkCommandIndex(lua_State* L, int argument);

// The methods that read the engine's run, under the run list's lock and the run's, shared; null-terminated.
extern const luaL_Reg replayEngineRunMethods[];

}
