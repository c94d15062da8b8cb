// Universes and states: names, counts, the universe every thread reaches, the main universe and misuse.
#include "kernel/tests/support/KernelTesting.h"

#include <gmock/gmock.h>

#include <string>

using namespace kernel::testing;
using ::testing::HasSubstr;

namespace {

// Pushes the address as light userdata. Lua compares such values by address, so a script can test
// two universes with == and get true only for the same record.
int pushUniverse(lua_State* L)
{
    lua_pushlightuserdata(L, ZtLuaState_getUniverse(L));
    return 1;
}

// Reads the count from a global and restores the stack. A global that is not set would read as 0,
// since lua_tointeger turns nil into 0.
lua_Integer allocatedStates(lua_State* main)
{
    lua_getglobal(main, "ALLOCATED_STATES");
    const lua_Integer count = lua_tointeger(main, -1);
    lua_pop(main, 1);
    return count;
}

// Takes a plain function pointer, so the lambdas passed in cannot capture anything. Only the start
// of the message is compared, which leaves the source line after it free to change. An exception
// of another type is not caught here and fails the test by itself.
void expectProgramError(void (*call)(), const std::string& prefix)
{
    try {
        call();
        ADD_FAILURE() << "no program error";
    } catch (const ZtLuaException& error) {
        EXPECT_EQ(error.status(), LUA_ERRRUN);
        EXPECT_TRUE(startsWith(error.message(), prefix)) << error.message();
    }
}

}

TEST(Universe, OpensAsTheProgramDoes)
{
    struct Case {
        const char* name;
        const char* universeName;  // null: nil
    };
    for (const Case& c : {Case{"Main Universe", "Main Universe"}, Case{nullptr, nullptr}}) {
        UniversePtr universe(ZtLuaUniverse_open(nullptr, c.name));
        ASSERT_TRUE(universe);
        lua_State* L = ZtLuaState_open(universe.get());
        ASSERT_NE(L, nullptr);
        lua_getfield(L, LUA_REGISTRYINDEX, "universeName");
        if (c.universeName)
            EXPECT_STREQ(lua_tostring(L, -1), c.universeName);
        else
            EXPECT_TRUE(lua_isnil(L, -1));
        lua_pop(L, 1);
        EXPECT_FALSE(ZtLuaState_isMainUniverse(L));
        // lua_gc returns the previous setting, so each call checks the value that opening chose
        // and writes the same one back. Both differ from Lua's default of 200.
        EXPECT_EQ(lua_gc(L, LUA_GCSETPAUSE, 150), 150);
        EXPECT_EQ(lua_gc(L, LUA_GCSETSTEPMUL, 220), 220);
        EXPECT_EQ(runChunk(L, "return type(string.format)").message, "function");
        ZtLuaState_close(L);
    }
    EXPECT_EQ(ZtLuaUniverse_close(nullptr), 0);
}

TEST(Universe, CountsItsOpenStates)
{
    UniversePtr universe = openUniverse();
    lua_State* first = ZtLuaState_open(universe.get());
    lua_State* second = ZtLuaState_open(universe.get());
    // Fetched while both threads are open, because the count is still read through it after they
    // have been closed.
    lua_State* main = lua_getmainstate(first);
    EXPECT_EQ(allocatedStates(main), 2);
    ZtLuaState_close(second);
    EXPECT_EQ(allocatedStates(main), 1);
    lua_pushthread(first);  // keeps the thread alive on the main stack, so it can be closed twice
    lua_xmove(first, main, 1);
    ZtLuaState_close(first);
    ZtLuaState_close(first);
    // Each close takes one off, even a second close of the same thread: 2, 1, 0, then -1.
    EXPECT_EQ(allocatedStates(main), -1);
}

TEST(Universe, EveryThreadOfItReachesTheSameRecord)
{
    UniversePtr universe = openUniverse();
    lua_State* L = ZtLuaState_open(universe.get());
    EXPECT_EQ(ZtLuaState_getUniverse(L), universe.get());
    EXPECT_EQ(ZtLuaState_getUniverse(lua_getmainstate(L)), universe.get());
    lua_register(L, "universe", pushUniverse);
    // The coroutine is a thread of its own, so the two calls look the universe up from different
    // lua_State pointers.
    const Outcome outcome = runChunk(L, "return tostring(coroutine.wrap(function() return universe() end)() == universe())");
    EXPECT_EQ(outcome.message, "true");
    // A state opened without a universe has no record to find, and the lookup answers null instead
    // of raising an error.
    lua_State* bare = ZtRawLuaState_open();
    EXPECT_EQ(ZtLuaState_getUniverse(bare), nullptr);
    ZtRawLuaState_close(bare);
    ZtLuaState_close(L);
}

TEST(Universe, ANativeModuleReachesTheSameUniverse)
{
    UniversePtr universe = openUniverse();
    lua_State* L = ZtLuaState_open(universe.get());
    lua_register(L, "universe", pushUniverse);
    lua_pushstring(L, KERNEL_TEST_MODULE);
    lua_setglobal(L, "modulePath");
    // loadlib returns nil and a message on failure. The assert turns that into the chunk's error,
    // so a module that cannot be loaded does not pass as a wrong universe.
    const Outcome outcome = runChunk(L, "local open = assert(package.loadlib(modulePath, 'luaopen_kernel_test_module')) "
                                        "return tostring(open() == universe())");
    EXPECT_EQ(outcome.message, "true");
    ZtLuaState_close(L);
}

TEST(Universe, StateMisuseIsAProgramError)
{
    UniversePtr universe = openUniverse();
    expectProgramError([] { ZtLuaState_open(nullptr); },
        "Assertion failed: universe at kernel/source/lua_native_interface/ZtLuaUniverse:");
    expectProgramError([] { ZtLuaState_close(nullptr); }, "Assertion failed: L at ");

    lua_State* L = ZtLuaState_open(universe.get());
    // Must exist before the call, as the failed check both writes to the log and throws. The log
    // text has a prefix that the exception's message lacks.
    CapturedLog log;
    try {
        ZtLuaState_checkMainUniverse(L);
        ADD_FAILURE() << "no program error";
    } catch (const ZtLuaException& error) {
        EXPECT_STREQ(error.message(), "Not operating in main universe.");
    }
    const std::string text = log.text();
    EXPECT_THAT(text, HasSubstr("ZtLuaState_checkMainUniverse failed: "));
    EXPECT_THAT(text, HasSubstr("L: Not operating in main universe.\n"));
    ZtLuaState_close(L);
}

// The main universe can be made once: not twice, not again after closing, not from its own set-up.
TEST(Universe, MainUniverseLivesOnce)
{
    ZtLuaUniverse* main = ZtLuaUniverse_createMainUniverse(nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(ZtLuaUniverse_getMain(), main);
    EXPECT_TRUE(ZtLuaUniverse_isMain(main));
    lua_State* L = ZtLuaState_open(main);
    EXPECT_TRUE(ZtLuaState_isMainUniverse(L));
    EXPECT_NO_THROW(ZtLuaState_checkMainUniverse(L));
    lua_getfield(L, LUA_REGISTRYINDEX, "universeName");
    EXPECT_STREQ(lua_tostring(L, -1), "main");
    lua_pop(L, 1);
    // Both halves of the condition are needed. The first repeat fails because the main universe is
    // still open, the second because the closed flag outlasts the pointer, which is null by then.
    const char* const twice = "Assertion failed: !sMainLuaUniverse && !sMainLuaUniverseClosed at ";
    expectProgramError([] { ZtLuaUniverse_createMainUniverse(nullptr); }, twice);

    EXPECT_FALSE(ZtLuaUniverse_mainClosing());
    ZtLuaUniverse_close(main);
    EXPECT_TRUE(ZtLuaUniverse_mainClosing());
    EXPECT_TRUE(ZtLuaUniverse_mainClosed());
    EXPECT_EQ(ZtLuaUniverse_getMain(), nullptr);
    expectProgramError([] { ZtLuaUniverse_createMainUniverse(nullptr); }, twice);
}

namespace {

// An allocator over another that frees and shrinks but never grows a block.
struct ExhaustedMemory {
    lua_Alloc original;
    // Belongs to the original allocator and has to be handed back to it on every call, in place of
    // this struct's own address.
    void* originalData;

    static void* allocate(void* data, void* block, size_t oldSize, size_t size)
    {
        const auto* self = static_cast<const ExhaustedMemory*>(data);
        // A new block has an old size of 0, so a request from 0 to 16 bytes is refused, while 32
        // to 16 and 16 to 0 go through to the original.
        if (size > oldSize)
            return nullptr;
        return self->original(self->originalData, block, oldSize, size);
    }
};

}

// A script may end while memory is still exhausted: its state and universe close all the same.
TEST(Universe, ClosesWhileMemoryIsExhausted)
{
    ZtLuaUniverse* universe = ZtLuaUniverse_open(nullptr, "Exhausted");
    ASSERT_NE(universe, nullptr);
    lua_State* L = ZtLuaState_open(universe);
    // Fills the heap with a thousand small tables and their strings, so that closing has plenty to
    // free.
    ASSERT_EQ(runChunk(L, "kept = {} for i = 1, 1000 do kept[i] = {tostring(i)} end").status, 0);
    lua_State* main = lua_getmainstate(L);
    // Lua keeps only the address of this struct, so it must outlive the universe, whose closing
    // still calls the allocator.
    ExhaustedMemory exhausted{nullptr, nullptr};
    exhausted.original = lua_getallocf(main, &exhausted.originalData);
    // The allocator belongs to the global state that all threads share, so setting it through the
    // main state covers L as well.
    lua_setallocf(main, ExhaustedMemory::allocate, &exhausted);
    CapturedLog log;
    EXPECT_NO_THROW(ZtLuaState_close(L));
    EXPECT_NO_THROW(ZtLuaUniverse_close(universe));
    EXPECT_EQ(log.text(), "");
}
