// The debugger in the library: opening and terminating, universes that join and leave it, code
// capture, the prototype set and the IDE activation stand-in.
#include "kernel/tests/support/KernelTesting.h"
#include "kernel/tests/support/LoopbackHttp.h"

#include <memory>
#include <string>

using namespace kernel::testing;

namespace {

struct DebuggerCloser {
    void operator()(ZtDebugger* debugger) const { KrDebugger_terminate(debugger); }
};
using DebuggerPtr = std::unique_ptr<ZtDebugger, DebuggerCloser>;

DebuggerPtr openDebugger()
{
    DebuggerPtr debugger(KrDebugger_open("0"));
    if (!debugger)
        throw std::runtime_error("the debugger did not open");
    return debugger;
}

std::string listThreads(const ZtDebugger* debugger)
{
    return httpRequest(std::stoi(KrDebugger_getListeningPorts(debugger)), "GET", "/listThreads").body;
}

int chunksCaptured = 0;
ZtCodeCaptureHook debuggersHook = nullptr;

void countingHook(lua_State* L, const char* buffer, size_t length, const char* chunkName)
{
    ++chunksCaptured;
    debuggersHook(L, buffer, length, chunkName);
}

}

TEST(Debugger, TerminateEndsTheServerAndOnlyLoopbackPortsOpen)
{
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(KrDebugger_open("0.0.0.0:0"), nullptr);
    EXPECT_EQ(KrDebugger_open(nullptr), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Cannot listen on 0.0.0.0:0\nCannot listen on (null)\n");

    ZtDebugger* debugger = KrDebugger_open("127.0.0.1:0");
    ASSERT_NE(debugger, nullptr);
    const int port = std::stoi(KrDebugger_getListeningPorts(debugger));
    EXPECT_GT(port, 0);
    EXPECT_EQ(listThreads(debugger), "return {\n\t{\n\t},\n\tmessage = \"listThreads\",\n}");
    KrDebugger_terminate(debugger);
    EXPECT_FALSE(httpRequest(port, "GET", "/listThreads").answered);
}

TEST(Debugger, UniversesJoinWhenOpenedAndLeaveWhenClosed)
{
    DebuggerPtr debugger = openDebugger();
    ZtLuaUniverse* first = ZtLuaUniverse_open(debugger.get(), "First");
    ZtLuaUniverse* second = ZtLuaUniverse_open(debugger.get(), nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::string both = listThreads(debugger.get());
    EXPECT_NE(both.find("name = \"First\""), std::string::npos) << both;
    EXPECT_NE(both.find("name = \"Unnamed\""), std::string::npos) << both;
    ZtLuaUniverse_close(first);
    const std::string one = listThreads(debugger.get());
    EXPECT_EQ(one.find("name = \"First\""), std::string::npos) << one;
    EXPECT_NE(one.find("name = \"Unnamed\""), std::string::npos) << one;
    ZtLuaUniverse_close(second);
    EXPECT_EQ(listThreads(debugger.get()), "return {\n\t{\n\t},\n\tmessage = \"listThreads\",\n}");
}

TEST(Debugger, EachChunkIsCapturedOnceAndReadsAndWritesItsRealEnvironment)
{
    DebuggerPtr debugger = openDebugger();
    UniversePtr universe(ZtLuaUniverse_open(debugger.get(), "Capture"));
    ASSERT_TRUE(universe);
    lua_State* L = ZtLuaState_open(universe.get());
    debuggersHook = ZtLua_setCodeCaptureHook(universe.get(), countingHook);
    ASSERT_NE(debuggersHook, nullptr);
    EXPECT_EQ(ZtLua_setCodeCapturing(universe.get(), 1), 1);
    chunksCaptured = 0;
    lua_pushnil(L);
    ASSERT_EQ(ZtLua_loadChunkFromString(L, "x = (x or 0) + 1 return x, y", "=captured"), 0);
    EXPECT_EQ(chunksCaptured, 1);
    EXPECT_EQ(ZtLua_getFunctionCodeChunk(L, -1), 1);
    EXPECT_STREQ(lua_tostring(L, -1), "x = (x or 0) + 1 return x, y");
    lua_pop(L, 1);
    EXPECT_EQ(runChunk(L, "y = 'global'").status, 0);
    lua_call(L, 0, 2);
    EXPECT_EQ(lua_tointeger(L, -2), 1);
    EXPECT_STREQ(lua_tostring(L, -1), "global");
    lua_settop(L, 0);
    EXPECT_EQ(runChunk(L, "return x").message, "1") << "the chunk wrote the real global";
    ZtLuaState_close(L);
}

TEST(Debugger, PrototypeSetReachesEveryFunctionAndLogsAFailedErase)
{
    DebuggerPtr debugger = openDebugger();
    ZtLuaUniverse* universe = ZtLuaUniverse_open(debugger.get(), "Prototypes");
    ASSERT_NE(universe, nullptr);
    lua_State* L = ZtLuaState_open(universe);
    ASSERT_EQ(runChunk(L, "function f()\n  local a = 1\n  return a\nend\nfunction g()\n  return 2\nend").status, 0);
    EXPECT_EQ(ZtLua_addBreakpointToProtos(L, "=t", 2, 1, nullptr), 1);
    EXPECT_EQ(ZtLua_addBreakpointToProtos(L, "=t", 6, 1, nullptr), 1);
    EXPECT_EQ(ZtLua_addBreakpointToProtos(L, "=other", 2, 1, nullptr), 0);
    EXPECT_EQ(ZtLua_addBreakpointToProtos(L, "=t", 6, 0, nullptr), 1);
    EXPECT_EQ(ZtLua_addBreakpointToProtos(L, "=t", 6, 0, nullptr), 0);
    EXPECT_EQ(runChunk(L, "return f() + g()").message, "3") << "a halt without a hook runs its instruction";

    // With a set that never saw them, closing frees prototypes the set cannot erase.
    ZtLuaInternalProtos_deleteProtos(ZtLuaUniverse_getProtos(universe));
    ZtLuaUniverse_setProtos(universe, ZtLuaInternalProtos_newProtos());
    ZtLuaState_close(L);
    CapturedLog log;
    ZtLuaUniverse_close(universe);
    const std::string text = log.text();
    EXPECT_NE(text.find("L: Assertion failed: 1 == protoSet->erase( vproto ) at kernel/source/debugger/ProtoSet:"),
        std::string::npos) << text;
}

TEST(Debugger, IdeActivationWithoutAnIdeWindowReportsAndRunsOn)
{
    UniversePtr universe = openUniverse();
    lua_State* L = ZtLuaState_open(universe.get());
    const auto activate = [L](const char* message) {
        lua_pushcfunction(L, activateRemoteLuaDebugger_L);
        lua_pushstring(L, message);
        lua_call(L, 1, 1);
        const bool staysHalted = lua_toboolean(L, -1);
        lua_pop(L, 1);
        return staysHalted;
    };
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(activate("halt hit: @a.lua:3 (0+2)\n")) << "without a main window the IDE comes by HTTP";
    int window = 0;
    KrHooks_setMainWindow(&window);
    EXPECT_FALSE(activate("halt hit: @a.lua:3 (0+2)\n"));
    KrHooks_setMainWindow(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "halt hit: @a.lua:3 (0+2)\n");
    ZtLuaState_close(L);
}
