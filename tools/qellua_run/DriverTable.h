// The global "Driver" of qellua-run scripts: the event loop, and the functions of every test driver (see
// qellua/testing/DriverFunctions.h).
#pragma once

#include "kernel/Tessivar.h"

namespace qellua::testing {
class TestWindows;
}

namespace qellua_run {

class Desktop;

// pump([s]), run([s]), quit() and the shared driver functions; the desktop and the windows
// must outlive the state.
void OpenDriverTable(lua_State* L, Desktop& desktop, qellua::testing::TestWindows& windows);

}
