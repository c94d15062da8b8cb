// The functions that every script test driver table has, whatever runs its event loop: the test input, the track
// view, the responder, the node tree, the workspace, the time, the console command and the console's lines.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua::testing {

class TestWindows;

// Adds to the table at index, beside those of DriverInput.h, TrackViewDriver.h, DriverResponder.h, TreePrinter.h
// and WorkspaceDriver.h: now() (seconds of a steady clock), execLua(text) (the console command), console() (the
// console panel's lines) and silenceAlerts(flag). The windows must outlive the state.
void AddDriverFunctions(lua_State* L, int index, TestWindows& windows);

}
