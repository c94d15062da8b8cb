// Script tracebacks: levels with names, kinds and places, upvalue names, an empty stack, and no nesting.
#include "app/host/LuaTraceback.h"
#include "app/host/tests/HostTestSupport.h"

#include <gmock/gmock.h>

#include <sstream>

namespace pelisca::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// Lets a script take its own traceback through the global `capture` and hand it back as the result
// of the chunk, where `lines` splits it for comparison.
class LuaTraceback : public ScriptState {
protected:
    LuaTraceback() { lua_register(L, "capture", capture); }

    // capture([heading]): the traceback of the calling script, the stack depth checked unchanged.
    static int capture(lua_State* L)
    {
        // BuildLuaTraceback has to leave the stack as it found it. A difference is raised as a
        // script error, which makes the chunk's status non-zero and so fails the check in `lines`.
        const int top = lua_gettop(L);
        const std::optional<std::string> text = BuildLuaTraceback(L, lua_tostring(L, 1), true);
        if (lua_gettop(L) != top)
            return luaL_error(L, "the stack changed");
        lua_pushstring(L, text ? text->c_str() : "(none)");
        return 1;
    }

    std::vector<std::string> lines(const std::string& code)
    {
        const auto [status, text] = run(code);
        EXPECT_EQ(status, 0) << text;
        std::vector<std::string> split;
        std::istringstream in(text);
        // Splits at the line feed only, so each line but the last keeps its carriage return, and
        // the expected texts have to end in one.
        for (std::string line; std::getline(in, line);)
            split.push_back(line);
        return split;
    }
};

// Each function stores the result in a local before returning it. Written as `return c()` it would
// be a tail call, which replaces the caller's frame, and that level would be missing. Level 0 is
// the native `capture` itself, and the last level is the chunk, with no name.
TEST_F(LuaTraceback, EachLevelHasItsNumberNameKindAndPlace)
{
    EXPECT_THAT(lines("local function c() local t = capture('Heading') return t end\n"
                      "local function b() local t = c() return t end\n"
                      "function a() local t = b() return t end\n"
                      "local t = a() return t\n"),
                ElementsAre("Heading\r", "    0: global capture - C\r", "    1: upvalue c - test:1\r",
                            "    2: upvalue b - test:2\r", "    3: global a - test:3\r",
                            MatchesRegex("    4: \\[unnamed\\] - [0-9]+:0\\+4\r"), "---------------------------------"));
}

// A function run through `__index` has no name at its call. Since `lookup`, which caused the call,
// holds it as the upvalue `index`, that name is used and marked `upval`. With the last argument
// false the same level stays unnamed.
TEST_F(LuaTraceback, AFunctionCalledWithoutANameTakesItsCallersUpvalueName)
{
    const std::string code = "local function index() local t = capture() return t end\n"
                             "local function lookup()\n"
                             "  local proxy = setmetatable({}, {__index = index})\n"
                             "  local t = proxy.anything return t\n"
                             "end\n"
                             "local t = lookup() return t\n";
    const std::vector<std::string> named = lines(code);
    ASSERT_GE(named.size(), 2u);
    EXPECT_EQ(named[1], "    1: upval index - test:1\r");
    lua_pushcfunction(L, [](lua_State* state) {
        lua_pushstring(state, BuildLuaTraceback(state, nullptr, false).value_or("(none)").c_str());
        return 1;
    });
    // Replaces the fixture's `capture`, so the same code can be run again with the upvalue search
    // off.
    lua_setglobal(L, "capture");
    const std::vector<std::string> unnamed = lines(code);
    ASSERT_GE(unnamed.size(), 2u);
    EXPECT_EQ(unnamed[1], "    1: [unnamed] - test:1\r") << "without upvalue names";
}

TEST_F(LuaTraceback, AStateWithNoLevelAndATracebackAlreadyUnderWay)
{
    const int top = lua_gettop(L);
    EXPECT_EQ(BuildLuaTraceback(L, "Heading", true), "Heading\r\nLua traceback empty.\r\n---------------------------------");
    EXPECT_EQ(BuildLuaTraceback(L, nullptr, true), "Lua traceback empty.\r\n---------------------------------");
    {
        // While this scope lives a traceback counts as being built, and a further one is refused
        // with nullopt. Once it ends they are allowed again.
        const LuaTracebackScope building;
        EXPECT_EQ(BuildLuaTraceback(L, "Nested", true), std::nullopt);
    }
    EXPECT_NE(BuildLuaTraceback(L, "After", true), std::nullopt);
    EXPECT_EQ(lua_gettop(L), top);
}

}
}
