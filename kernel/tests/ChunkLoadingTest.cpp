// Chunk loading: the environment slot, load failures, the call variants and capture settings.
#include "kernel/tests/support/KernelTesting.h"

#include <gmock/gmock.h>

#include <string>

using namespace kernel::testing;

namespace {

// Tests loading chunks from strings, calling them with and without protection, and the code
// capture settings. Each test gets its own universe and a state whose global x is 'global', the
// value a chunk returns when it sees the globals. The first two tests run tables of cases inside
// runNative with "below" at the bottom of the stack. They fold status, stack height and values
// into one string, so a single comparison also shows whether something was lost or left over.
class ChunkLoading : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = ZtLuaState_open(universe.get());
        runChunk(state, "x = 'global'");
    }
    // Runs before the fixture's members are destroyed, so the state is closed while its universe
    // still exists.
    void TearDown() override { ZtLuaState_close(state); }

    UniversePtr universe = openUniverse();
    lua_State* state = nullptr;
};

}

TEST_F(ChunkLoading, TheEnvironmentSlotReceivesTheChunkOrTheMessage)
{
    struct Case {
        const char* name;
        const char* environment;
        const char* code;
        const char* chunkName;
        int status;
        const char* outcome;  // the call's first result, or the message in the slot
    };
    const Case cases[] = {
        {"an environment table", "{x = 5}", "return x", "=env", 0, "5"},
        {"nil keeps the globals", "nil", "return x", "=env", 0, "global"},
        {"a syntax error", "{}", "return +", "=broken", LUA_ERRSYNTAX, "broken:1: unexpected symbol near '+'"},
        {"no chunk name", "nil", "error('raised')", nullptr, 0, "[string \"< anonymous >\"]:1: raised"},
        {"a number", "1", "return x", "=env", LUA_ERRRUN, "bad argument #2 to '?' (table expected, got number)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = runNative(state, [&](lua_State* L) {
            lua_pushstring(L, "below");
            pushValue(L, c.environment);
            const int status = ZtLua_loadChunkFromString(L, c.code, c.chunkName);
            // The height is taken before the chunk is called. In the first case the chunk has
            // replaced {x = 5} in slot 2, which gives "0 2 below ", and the call then adds 5.
            std::string seen = std::to_string(status) + " " + std::to_string(lua_gettop(L)) + " " + lua_tostring(L, 1) + " ";
            if (status != 0)
                return seen + lua_tostring(L, -1);
            // The status can be ignored: a failed call leaves its message where the single result
            // would be, so the 'raised' case is read in the same way.
            lua_pcall(L, 0, 1, 0);
            return seen + lua_tostring(L, -1);
        });
        // An environment of the wrong type raises instead of returning a status, so the lambda
        // does not finish its string and the outcome holds the bare message.
        if (c.status == LUA_ERRRUN) {  // raised by the loader
            EXPECT_EQ(outcome.status, LUA_ERRRUN);
            EXPECT_EQ(outcome.message, c.outcome);
        } else {
            EXPECT_EQ(outcome.message, std::to_string(c.status) + " 2 below " + c.outcome);
        }
    }
    // Nothing was pushed here, so there is no slot for the environment, and the assertion text
    // becomes the message.
    EXPECT_EQ(runNative(state, [](lua_State* L) { return std::to_string(ZtLua_loadChunkFromString(L, "return 1", "=t")); })
                  .message,
        "Assertion failed: 0 < environmentIndex");
}

TEST_F(ChunkLoading, CallVariantsLeaveResultsInTheSlotOrRaiseAgain)
{
    struct Case {
        const char* name;
        const char* code;
        bool raising;
        std::string outcome;
    };
    // The leading numbers are the function's return value and the stack height. For 'return 1, 2'
    // two results replace the nil, so the height is 3; the protected variant returns status 0, the
    // raising one the result count 2. A protected failure leaves just the message in the slot, at
    // height 2.
    const Case cases[] = {
        {"protected results", "return 1, 2", false, "0 3 below 1 2"},
        {"protected run-time error", "error('late', 0)", false, "2 2 below late"},
        {"protected syntax error", "return +", false, "3 2 below t:1: unexpected symbol near '+'"},
        {"raised results", "return 1, 2", true, "2 3 below 1 2"},
        {"raised run-time error", "error('late', 0)", true, "late"},
        {"raised syntax error", "return +", true, "t:1: unexpected symbol near '+'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = runNative(state, [&](lua_State* L) {
            lua_pushstring(L, "below");
            lua_pushnil(L);
            const int result = c.raising ? ZtLua_callChunkFromString(L, c.code, "=t") : ZtLua_pcallChunkFromString(L, c.code, "=t");
            std::string seen = std::to_string(result) + " " + std::to_string(lua_gettop(L));
            for (int index = 1; index <= lua_gettop(L); ++index)
                seen += std::string(" ") + lua_tostring(L, index);
            return seen;
        });
        EXPECT_EQ(outcome.message, c.outcome);
    }
}

TEST_F(ChunkLoading, ScriptsLoadWithTheGlobalsAndCaptureNothingWithoutADebugger)
{
    // Static because the hook lambda captures nothing and could not reach a local counter.
    static int captured = 0;
    // The setters return the former setting: null and 0 here at first, then 1 when capturing is
    // switched off at the end.
    EXPECT_EQ(ZtLua_setCodeCaptureHook(universe.get(), [](lua_State*, const char*, size_t, const char*) { ++captured; }),
        nullptr);
    EXPECT_EQ(ZtLua_setCodeCapturing(universe.get(), 1), 0);
    EXPECT_NE(ZtLua_getCodeCaptureHook(universe.get()), nullptr);
    EXPECT_EQ(ZtLua_getCodeCapturing(universe.get()), 1);
    lua_register(state, "loadAndCapture", ZtLua_loadAndCaptureChunk_L);
    lua_register(state, "codeChunk", [](lua_State* L) { return ZtLua_getFunctionCodeChunk(L, 1); });
    // f() yields 'global' because the chunk runs with the globals. The extra parentheses cut
    // codeChunk to one value, nil as no code was kept, and select(2, ...) picks the message of the
    // failed load.
    EXPECT_EQ(runChunk(state, "local f = loadAndCapture('return x', '=captured') "
                              "return f() .. ' ' .. tostring((codeChunk(f))) .. ' ' .. select(2, pcall(loadAndCapture, 'x =', '=bad'))")
                  .message,
        "global nil bad:1: unexpected symbol near '<eof>'");
    // The hook was set and capturing was on during both loads, so 0 shows that these settings
    // alone do not trigger it.
    EXPECT_EQ(captured, 0);
    EXPECT_EQ(ZtLua_setCodeCapturing(universe.get(), 0), 1);
}
