// Halts: where they sit, their table, the hooks they call and what runs after a hook changed them.
#include "kernel/tests/support/KernelTesting.h"

#include <string>
#include <vector>

using namespace kernel::testing;

namespace {

// Leaves the function a chunk returns alone at stack index 1.
void pushFunction(lua_State* L, const std::string& chunk)
{
    lua_settop(L, 0);
    ASSERT_EQ(luaL_loadbuffer(L, chunk.data(), chunk.size(), "=halts"), 0) << lua_tostring(L, -1);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
}

std::vector<int> halts(lua_State* L)
{
    lua_gethalts(L);
    std::vector<int> places;
    for (int i = 1; i <= static_cast<int>(lua_objlen(L, -1)); ++i) {
        lua_rawgeti(L, -1, i);
        places.push_back(static_cast<int>(lua_tointeger(L, -1)));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return places;
}

std::vector<std::string> hits;

std::string place(lua_State* L, lua_Debug* ar)
{
    lua_getinfo(L, "c", ar);
    return std::to_string(ar->currentpc);
}

void firstHook(lua_State* L, lua_Debug* ar)
{
    hits.push_back("first@" + place(L, ar));
}

void secondHook(lua_State* L, lua_Debug* ar)
{
    hits.push_back("second@" + place(L, ar));
}

// Instructions of a list with its SETLIST counts: 50 LOADK and a SETLIST per block, the 512th
// SETLIST having C 0 and its count in the word after it.
std::string longList()
{
    std::string chunk = "return function() local t = {";
    for (int i = 0; i < 25600; ++i)
        chunk += "1,";
    return chunk + "} x = 1 end";
}

}

// The positions come from luac5.1 -l of each function.
TEST(Halts, SitOnTheInstructionThatOwnsTheAskedPlace)
{
    struct Case {
        const char* name;
        std::string function;
        int asked;
        int placed;  // 0: refused
    };
    // 1 EQ 0 0 1 / 2 JMP 2 / 3 LOADK 2 -2 / 4 SETGLOBAL 2 -1 / 5 RETURN 0 1
    const std::string test = "return function(a, b) if a == b then x = 1 end end";
    // 1 CLOSURE 2 0 / 2 MOVE 0 0 / 3 MOVE 0 1 / 4 RETURN 2 2 / 5 RETURN 0 1
    const std::string closure = "return function(a, b) local h = function() return a + b end return h end";
    // 1 GETUPVAL 0 0 / 2 GETUPVAL 1 1 / 3 ADD 0 0 1 / 4 RETURN 0 2
    const std::string upvalues = "local a, b return function() return a + b end";
    // 1 NEWTABLE 0 3 0 / 2-4 LOADK / 5 SETLIST 0 3 1 / 6 LOADK 1 -1 / 7 SETGLOBAL 1 -4 / 8 RETURN 0 1
    const std::string shortList = "return function() local t = {1, 2, 3} x = 1 end";
    // 26113 SETLIST 0 50 0 / (26114: the count 512) / 26115 LOADK 1 -1
    const std::string longListChunk = longList();
    const Case cases[] = {
        {"the jump of a test", test, 2, 1},
        {"a test", test, 1, 1},
        {"after a test's jump", test, 3, 3},
        {"the first upvalue pseudo-instruction", closure, 2, 1},
        {"the second upvalue pseudo-instruction", closure, 3, 1},
        {"after the pseudo-instructions", closure, 4, 4},
        {"GETUPVAL with no CLOSURE before it", upvalues, 2, 2},
        {"after a SETLIST whose C is not 0", shortList, 6, 6},
        {"the count of a SETLIST whose C is 0", longListChunk, 26114, 26113},
        {"after that count", longListChunk, 26115, 26115},
        {"before the first instruction", test, 0, 0},
        {"after the last instruction", test, 6, 0},
    };
    UniversePtr universe = openUniverse();
    lua_State* L = ZtLuaState_open(universe.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pushFunction(L, c.function);
        EXPECT_EQ(lua_sethalt(L, c.asked, firstHook), c.placed);
        EXPECT_EQ(halts(L), c.placed ? std::vector<int>{c.placed} : std::vector<int>{});
    }
    lua_pushnumber(L, 1);
    lua_replace(L, 1);
    EXPECT_EQ(lua_sethalt(L, 1, firstHook), 0);
    lua_gethalts(L);
    EXPECT_TRUE(lua_isnil(L, -1));
    ZtLuaState_close(L);
}

TEST(Halts, TheirTableKeepsOneEntryPerPlaceAndMovesTheLastIntoAClearedSlot)
{
    UniversePtr universe = openUniverse();
    lua_State* L = ZtLuaState_open(universe.get());
    pushFunction(L, "return function() local a = 1 local b = 2 local c = 3 return a + b + c end");
    lua_sethalt(L, 1, firstHook);
    lua_sethalt(L, 1, secondHook);
    EXPECT_EQ(halts(L), std::vector<int>{1});
    for (int place : {2, 3, 4})
        lua_sethalt(L, place, firstHook);
    EXPECT_EQ(lua_clearhalt(L, 1), 1);
    EXPECT_EQ(halts(L), (std::vector<int>{4, 2, 3}));
    EXPECT_EQ(lua_clearhalt(L, 1), 0);
    EXPECT_EQ(lua_clearhalt(L, 3), 1);
    EXPECT_EQ(halts(L), (std::vector<int>{4, 2}));

    hits.clear();
    lua_sethalt(L, 1, firstHook);
    lua_sethalt(L, 1, secondHook);
    lua_pushvalue(L, 1);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    EXPECT_EQ(lua_tointeger(L, -1), 6);
    EXPECT_EQ(hits, (std::vector<std::string>{"second@1", "first@2", "first@4"}));
    ZtLuaState_close(L);
}

namespace {

// The places the hook at instruction 1 clears, through a C call that has the function at index 1.
std::vector<int> clearedByHook;

int clearPlaces(lua_State* L)
{
    for (int place : clearedByHook)
        lua_clearhalt(L, place);
    return 0;
}

void clearingHook(lua_State* L, lua_Debug* ar)
{
    hits.push_back("clearing@" + place(L, ar));
    lua_pushcfunction(L, clearPlaces);
    lua_getinfo(L, "f", ar);
    lua_call(L, 1, 0);
}

}

// Halts are set in the given order, the one at instruction 1 (the first to run) clearing some;
// the VM then runs the instruction now at the HALT's place, never a moved entry's.
TEST(Halts, AHookThatClearsHaltsLeavesTheRightInstructionToRun)
{
    struct Case {
        const char* name;
        std::vector<int> order;
        std::vector<int> cleared;
        std::vector<std::string> hits;
    };
    const Case cases[] = {
        {"its own, being the first entry", {1, 2, 3}, {1}, {"clearing@1", "first@2", "first@3"}},
        {"another, its own entry moving down", {2, 3, 1}, {2}, {"clearing@1", "first@3"}},
        {"its own and another", {2, 3, 1}, {1, 2}, {"clearing@1", "first@3"}},
        {"another and its own", {1, 2, 3}, {3, 1}, {"clearing@1", "first@2"}},
        {"all", {3, 1, 2}, {2, 1, 3}, {"clearing@1"}},
    };
    UniversePtr universe = openUniverse();
    lua_State* L = ZtLuaState_open(universe.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 1 LOADK 0 -1 / 2 LOADK 1 -2 / 3 LOADK 2 -3 / 4 ADD 3 0 1 / 5 ADD 3 3 2 / 6 RETURN 3 2
        pushFunction(L, "return function() local a = 1 local b = 2 local c = 3 return a + b + c end");
        for (int place : c.order)
            lua_sethalt(L, place, place == 1 ? clearingHook : firstHook);
        clearedByHook = c.cleared;
        hits.clear();
        lua_pushvalue(L, 1);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
        EXPECT_EQ(lua_tointeger(L, -1), 6);
        EXPECT_EQ(hits, c.hits);
    }
    ZtLuaState_close(L);
}

TEST(Halts, AreSetAndClearedByLineOnAPrototype)
{
    UniversePtr universe = openUniverse();
    lua_State* L = ZtLuaState_open(universe.get());
    static std::vector<void*> protos;
    lua_setprotohook(L, [](lua_State*, void* proto, int created) {
        if (created)
            protos.push_back(proto);
    });
    // the nested function (lines 1 to 5): 1 [2] LOADK 1 -1 / 2 [3] EQ 0 0 1 / 3 [3] JMP 1 /
    // 4 [3] LOADK 1 -2 / 5 [4] RETURN 1 2 / 6 [5] RETURN 0 1
    pushFunction(L, "return function(a)\n  local x = 1\n  if a == x then x = 2 end\n  return x\nend");
    lua_setprotohook(L, nullptr);
    ASSERT_EQ(protos.size(), 2u);
    void* nested = protos.back();
    EXPECT_EQ(lua_setprotohalt(L, nested, "=halts", 3, firstHook), 2);
    EXPECT_EQ(lua_setprotohalt(L, nested, "=other", 3, firstHook), 0);
    EXPECT_EQ(lua_setprotohalt(L, nested, "=halts", 9, firstHook), 0);
    EXPECT_EQ(halts(L), std::vector<int>{2});
    hits.clear();
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 1);
    ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0) << lua_tostring(L, -1);
    EXPECT_EQ(lua_tointeger(L, -1), 2);
    EXPECT_EQ(hits, std::vector<std::string>{"first@2"});
    lua_pop(L, 1);
    EXPECT_EQ(lua_clearprotohalt(L, nested, "=halts", 3), 1);
    EXPECT_EQ(lua_clearprotohalt(L, nested, "=halts", 3), 0);
    EXPECT_EQ(halts(L), std::vector<int>{});
    protos.clear();
    ZtLuaState_close(L);
}

namespace {

void lineHook(lua_State*, lua_Debug* ar)
{
    hits.push_back("line@" + std::to_string(ar->currentline));
}

void raisingHook(lua_State* L, lua_Debug*)
{
    luaL_error(L, "the halt failed");
}

}

// After a halt whose hook raised, the thread has exactly the hooks it had before: no halt mask
// left, its own hook called again, and the halt's hook gone once the halt is cleared.
TEST(Halts, AHookThatRaisesLeavesTheThreadsHooksAsTheyWere)
{
    struct Case {
        const char* name;
        lua_Hook hook;
        int mask;
        std::vector<std::string> hitsAfter;
    };
    const Case cases[] = {
        {"no hook", nullptr, 0, {}},
        {"a line hook", lineHook, LUA_MASKLINE, {"line@1"}},
    };
    UniversePtr universe = openUniverse();
    lua_State* L = ZtLuaState_open(universe.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pushFunction(L, "return function() local a = 1 local b = 2 return a + b end");
        lua_sethook(L, c.hook, c.mask, 0);
        ASSERT_EQ(lua_sethalt(L, 2, raisingHook), 2);
        lua_pushvalue(L, 1);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_ERRRUN);
        EXPECT_EQ(std::string(lua_tostring(L, -1)), "the halt failed");
        EXPECT_EQ(lua_gethook(L), c.hook);
        EXPECT_EQ(lua_gethookmask(L), c.mask);

        ASSERT_EQ(lua_clearhalt(L, 2), 1);
        hits.clear();
        lua_pushvalue(L, 1);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
        EXPECT_EQ(lua_tointeger(L, -1), 3);
        EXPECT_EQ(hits, c.hitsAfter);
        lua_sethook(L, nullptr, 0, 0);
    }
    ZtLuaState_close(L);
}
