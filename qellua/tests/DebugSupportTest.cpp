// The debug-support module with a debugger attached: captureCode hands code to the capture hook.
#include "qellua/tests/BindingsFixture.h"

#include <string>
#include <vector>

namespace qellua_tests {

namespace {

// Opens a debugger with its own Lua universe, swaps in a recording hook and checks that
// captureCode passes its code to it. The hook is a plain function without a user argument, so the
// recorded chunks live in this variable.
std::vector<std::string> captured;

void RecordingHook(lua_State*, const char* buffer, size_t length, const char* chunkName)
{
    // Filters by chunk name, so other code reported to the hook cannot disturb the comparison.
    if (chunkName && std::string(chunkName) == "handed")
        captured.push_back(std::string(buffer, length));
}

}

using DebugSupportTest = BindingsTest;

TEST_F(DebugSupportTest, CaptureCodeCallsTheHookOfAnAttachedDebugger)
{
    ZtDebugger* debugger = KrDebugger_open("0");
    ASSERT_NE(debugger, nullptr);
    ZtLuaUniverse* universe = ZtLuaUniverse_open(debugger, "Debugged");
    lua_State* state = universe ? ZtLuaState_open(universe) : nullptr;
    ASSERT_NE(state, nullptr);
    luaopen_qellua_debugSupport(state);
    lua_settop(state, 0);
    // Both setters return the previous value, which is kept to restore the debugger's own settings
    // before closing.
    const ZtCodeCaptureHook debuggersHook = ZtLua_setCodeCaptureHook(universe, nullptr);
    const int32_t capturing = ZtLua_setCodeCapturing(universe, 0);
    // Neither a hook nor capturing: nothing is checked or called.
    EXPECT_EQ(luaL_dostring(state, "debugSupport.captureCode()"), 0);
    ZtLua_setCodeCaptureHook(universe, RecordingHook);
    EXPECT_EQ(luaL_dostring(state, "debugSupport.captureCode('x = 1', 'handed')"), 0);
    EXPECT_EQ(captured, std::vector<std::string>{"x = 1"});
    ZtLua_setCodeCaptureHook(universe, debuggersHook);
    ZtLua_setCodeCapturing(universe, capturing);
    // Closed in the reverse order of opening, since each was opened from the next.
    ZtLuaState_close(state);
    ZtLuaUniverse_close(universe);
    KrDebugger_terminate(debugger);
}

}
