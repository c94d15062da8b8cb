// The kernel log: line pieces, stack and value dumps, the print replacement and tracebacks.
#include "kernel/tests/support/KernelTesting.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace kernel::testing;

namespace {

// A full userdata carrying the kernel's trailer for a native object.
void pushNativeObject(lua_State* L)
{
    // The trailer is the last 8 bytes of the 16-byte block: seven letters and the byte 1. The
    // literal's own terminating zero would be a ninth byte, so the copy stops at 8. The first 8
    // bytes are left unset, which is enough for the "aNativeObject" line expected below.
    auto* block = static_cast<char*>(lua_newuserdata(L, 16));
    std::memcpy(block + 8, "ZtHgLua\x01", 8);
}

// One row of the dump table. push prepares the stack before the capture begins, dump is the call
// whose output is captured, and log is compared exactly, line ends included.
struct DumpCase {
    const char* name;
    std::function<void(lua_State*)> push;
    std::function<void(lua_State*)> dump;
    const char* log;
};

void pushNothing(lua_State*) {}

const DumpCase dumpCases[] = {
    {"stack, top first",
        [](lua_State* L) {
            // The later push prints first: "a" has index 2 and is quoted, 1 has index 1 and is
            // bare.
            lua_pushinteger(L, 1);
            lua_pushstring(L, "a");
        },
        [](lua_State* L) { ZtLua_dumpStack(L, "c"); }, "L: c\n2) \"a\"\n1) 1\n----------------------\r\n"},
    {"comment line of an empty stack", pushNothing, [](lua_State* L) { ZtLua_dumpStackComment(L, "x"); },
        "L: x\t// ( )\r\n"},
    {"comment line without a comment",
        [](lua_State* L) {
            // The comment line runs from bottom to top, the reverse of the full dump. Tables and
            // light userdata appear by kind only, so no address gets into the expected text. With
            // a null comment the tab and the slashes go too.
            lua_pushboolean(L, 1);
            lua_pushnil(L);
            lua_pushnumber(L, 2.5);
            lua_newtable(L);
            lua_pushlightuserdata(L, L);
        },
        [](lua_State* L) { ZtLua_dumpStackComment(L, nullptr); }, "L: ( true nil 2.5 aTable aLightData )\r\n"},
    {"values",
        [](lua_State* L) {
            // Indices 1 to 4. The 4-byte block is too short to hold the 8-byte trailer, so it has
            // to come out as plain heavy data, unlike the native object after it.
            lua_pushcfunction(L, ZtLua_alwaysPrint_L);
            lua_newuserdata(L, 4);
            pushNativeObject(L);
            lua_pushthread(L);
        },
        [](lua_State* L) {
            // Index 5 lies one past the top and must print "none" instead of failing; its null
            // label also drops the "v: " part.
            for (int index = 1; index <= 5; ++index)
                ZtLua_dumpValue(L, index, index == 5 ? nullptr : "v");
        },
        "L: v: aFunction\r\nL: v: aHeavyData\r\nL: v: aNativeObject\r\nL: v: aThread\r\nL: none\r\n"},
    {"print replacement without arguments", pushNothing,
        [](lua_State* L) {
            lua_pushcfunction(L, ZtLua_alwaysPrint_L);
            lua_call(L, 0, 0);
        },
        "L: \r\n"},
    {"print replacement", pushNothing,
        [](lua_State* L) {
            // Arguments are joined by tabs, nil is spelled out and strings are unquoted, unlike in
            // the stack dump.
            lua_pushcfunction(L, ZtLua_debugPrint_L);
            lua_pushinteger(L, 1);
            lua_pushnil(L);
            lua_pushstring(L, "s");
            lua_call(L, 3, 0);
        },
        "L: 1\tnil\ts\r\n"},
    {"formatted line", pushNothing, [](lua_State* L) { ZtLua_dprintf(L, "%s=%d %f%%", "n", 7, 0.5); },
        "L: n=7 0.5%\r\n"},
};

// Registered as "trace", so it is itself level 0 of every traceback and shows as a C function
// found under a global name.
int writeTraceback(lua_State* L)
{
    ZtLua_dumpTraceback(L, "c");
    return 0;
}

// load leaves a function on the stack and returns Lua's load status; the chunk runs only when that
// is 0. The result of the run is not checked, so a chunk that fails shows up only as a wrong
// traceback text.
std::string tracebackOf(const std::function<int(lua_State*)>& load)
{
    UniversePtr universe = openUniverse();
    lua_State* L = ZtLuaState_open(universe.get());
    lua_register(L, "trace", writeTraceback);
    CapturedLog log;
    if (load(L) == 0)
        lua_pcall(L, 0, 0, 0);
    // Taken before the state closes, so nothing printed while closing can get into the compared
    // text.
    const std::string text = log.text();
    ZtLuaState_close(L);
    return text;
}

}

TEST(KernelLog, DumpsLeaveTheStackAsTheyFoundIt)
{
    for (const DumpCase& c : dumpCases) {
        SCOPED_TRACE(c.name);
        UniversePtr universe = openUniverse();
        lua_State* L = ZtLuaState_open(universe.get());
        c.push(L);
        // Measured after push, so a value left behind or taken away by the dump changes the count.
        const int top = lua_gettop(L);
        CapturedLog log;
        c.dump(L);
        EXPECT_EQ(log.text(), c.log);
        EXPECT_EQ(lua_gettop(L), top);
        ZtLuaState_close(L);
    }
    ::testing::internal::CaptureStdout();
    // A null state is reported on standard output and without the "L: " prefix, hence gtest's
    // capture here instead of CapturedLog.
    ZtLua_dumpStack(nullptr, "c");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "nil is not a valid Lua state.\n");
}

// Kind padded to 9 and a blank (9 blanks without one), the name (or one found among the caller's
// upvalues) padded to 30.
TEST(KernelLog, TracebackLinesNameEachLevel)
{
    const std::string text = tracebackOf([](lua_State* L) {
        // inner is called through the result of select, so Lua itself has no name for that call
        // and it is looked up among middle's upvalues, giving "upval". middle is called directly
        // as an upvalue of outer, giving "upvalue". The main chunk is called from C and stays
        // unnamed.
        const char* code = "local function inner() trace() end\n"
                           "local function middle() select(2, nil, inner)() end\n"
                           "function outer() middle() end\n"
                           "outer()";
        return luaL_loadbuffer(L, code, std::strlen(code), "=t");
    });
    EXPECT_EQ(text,
        "L: c\n"
        "    0: global    trace                          - C\n"
        "    1: upval     inner                          - =t:1\n"
        "    2: upvalue   middle                         - =t:2\n"
        "    3: global    outer                          - =t:3\n"
        "    4:          [unnamed]                      - =t:4\n"
        "---------------------------------\r\n");
}

// Without line information a level shows its function's last line, pc base and instruction.
TEST(KernelLog, TracebackOfAStrippedChunkShowsInstructionPositions)
{
    const auto folder = std::filesystem::path(std::getenv("TMPDIR"));
    // The stream is a temporary, destroyed at the end of this statement. That closes the file, so
    // its text is complete on disk before luac reads it.
    std::ofstream(folder / "stripped.lua") << "local function f()\n  trace()\nend\nf()\n";
    // The -s option strips line numbers and local names, which is the state this test needs.
    const std::string command = "luac5.1 -s -o " + (folder / "stripped.luac").string() + " " + (folder / "stripped.lua").string();
    // Any exit status but 0 skips the test instead of failing it.
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "stock luac5.1 is not installed (tools/setup.sh installs it)";
    const std::string chunk = (folder / "stripped.luac").string();
    const std::string text = tracebackOf([&](lua_State* L) { return luaL_loadfile(L, chunk.c_str()); });
    // In f the call is the second instruction, after fetching the global, hence "+2"; in the main
    // chunk it is the third, after closure and move, hence "+3". The base 4 of f equals the main
    // chunk's four instructions. "trace" keeps its name because global names are constants, which
    // stripping leaves in place, while the local name f is lost.
    EXPECT_EQ(text,
        "L: c\n"
        "    0: global    trace                          - C\n"
        "    1:          [unnamed]                      - 3:4+2\n"
        "    2:          [unnamed]                      - 0:0+3\n"
        "---------------------------------\r\n");
}
