// Registry caches, weak tables, method dispatch and invalidated proxies.
#include "kernel/tests/support/KernelTesting.h"

#include <string>

using namespace kernel::testing;

namespace {

// gtest builds a new fixture for each test, so each starts with its own universe and an empty
// registry, although the key addresses below are the same throughout the process.
class RegistryCache : public ::testing::Test {
protected:
    void SetUp() override { state = ZtLuaState_open(universe.get()); }
    void TearDown() override { ZtLuaState_close(state); }

    Outcome native(const std::function<std::string(lua_State*)>& code) { return runNative(state, code); }
    Outcome run(const std::string& code) { return runChunk(state, code); }

    UniversePtr universe = openUniverse();
    lua_State* state = nullptr;
};

// Only the addresses of these two serve as keys; their contents are never read.
char cacheKey;
char otherKey;

// Test method: returns the raw length of its first argument and its second argument as a string,
// so a caller can see which object and which argument arrived.
int size(lua_State* L)
{
    lua_pushinteger(L, static_cast<lua_Integer>(lua_objlen(L, 1)));
    lua_pushstring(L, lua_tostring(L, 2));
    return 2;
}

}

TEST_F(RegistryCache, TablesAreMadeOncePerKey)
{
    const Outcome outcome = native([](lua_State* L) {
        // Nothing is cached yet, so this returns 0 and pushes nothing. That is why five calls
        // leave only four values.
        const int missing = ZtLua_pushOptCachedTable(L, "test cache", &cacheKey);
        // Returns 1 when it had to make the table and 0 when the table was there already; the
        // optional form returns 1 for a table it found.
        const int first = ZtLua_pushCachedTable(L, "test cache", &cacheKey);
        const int second = ZtLua_pushCachedTable(L, "test cache", &cacheKey);
        const int optional = ZtLua_pushOptCachedTable(L, "test cache", &cacheKey);
        // A null cache name with another key makes a new table, distinct from the one at index 1.
        const int inRegistry = ZtLua_pushCachedTable(L, nullptr, &otherKey);
        return std::to_string(missing) + std::to_string(first) + std::to_string(second) + std::to_string(optional)
            + std::to_string(inRegistry) + std::to_string(lua_rawequal(L, 1, 2)) + std::to_string(lua_rawequal(L, 2, 3))
            + std::to_string(lua_rawequal(L, 1, 4)) + std::to_string(lua_gettop(L));
    });
    // Read digit by digit: missing 0, first 1, second 0, optional 1, inRegistry 1, then indices 1
    // and 2 equal, 2 and 3 equal, 1 and 4 different, and 4 values on the stack.
    EXPECT_EQ(outcome.message, "010111104");
    EXPECT_EQ(native([](lua_State* L) { return std::to_string(ZtLua_pushCachedTable(L, "test cache", nullptr)); }).message,
        "Assertion failed: udRef != 0");
}

TEST_F(RegistryCache, LiteralsAndClosuresAreCachedUnderTheirAddresses)
{
    // Static, so the lambda can use it without a capture and its address stays valid as a cache
    // key.
    static const char text[] = "cached text";
    const Outcome outcome = native([](lua_State* L) {
        ZtLua_pushCachedLiteral_imp(L, text, 6);
        // The same address with a greater length still gives "cached": the first call decided the
        // string, and the length is not part of the key.
        ZtLua_pushCachedLiteral_imp(L, text, sizeof text - 1);
        // A null literal pushes nil, so it still takes index 3.
        ZtLua_pushCachedLiteral_imp(L, nullptr, 3);
        // Lua 5.1 makes a new closure for each C function pushed, so equality of indices 4 and 5
        // can only come from the cache. Without a key, index 6 is a new closure.
        ZtLua_pushCFunctionWithUDRef(L, size, &cacheKey);
        ZtLua_pushCFunctionWithUDRef(L, size, &cacheKey);
        ZtLua_pushCFunctionWithUDRef(L, size, nullptr);
        // Without a function and without values the result is nil; a null function that comes with
        // values is refused, as tested below.
        ZtLua_pushCClosure(L, nullptr, 0);
        return std::string(lua_tostring(L, 1)) + "|" + lua_tostring(L, 2) + "|" + luaL_typename(L, 3)
            + std::to_string(lua_rawequal(L, 4, 5)) + std::to_string(lua_rawequal(L, 5, 6)) + luaL_typename(L, 7);
    });
    EXPECT_EQ(outcome.message, "cached|cached|nil10nil");
    struct Misuse {
        lua_CFunction function;
        int values;
        const char* message;
    };
    for (const Misuse& misuse : {Misuse{nullptr, 1, "Assertion failed: func || !values"},
             Misuse{size, -1, "Assertion failed: 0 <= values"}}) {
        EXPECT_EQ(native([&](lua_State* L) {
            // The single value the null function case claims to close over.
            lua_pushnil(L);
            return std::to_string(ZtLua_pushCClosure(L, misuse.function, misuse.values));
        }).message,
            misuse.message);
    }
    EXPECT_EQ(native([](lua_State* L) { return std::to_string(ZtLua_pushCFunctionWithUDRef(L, nullptr, &cacheKey)); })
                  .message,
        "Assertion failed: func");
}

TEST_F(RegistryCache, WeakTablesLoseWhatNothingElseHolds)
{
    const Outcome outcome = native([](lua_State* L) {
        // Index 1 has weak values, index 2 weak keys and values, index 3 is strong. The loop below
        // gives each a new table that nothing else refers to.
        ZtLua_makeWeakValuedTable(L);
        ZtLua_makeWeakTable(L, 1, 1);
        ZtLua_makeWeakTable(L, 0, 0);
        for (int table = 1; table <= 3; ++table) {
            lua_newtable(L);
            lua_rawseti(L, table, 1);
        }
        // A full collection clears the entry from the first two tables and must leave the third,
        // hence "nil", "nil", "table".
        lua_gc(L, LUA_GCCOLLECT, 0);
        std::string seen;
        for (int table = 1; table <= 3; ++table) {
            lua_rawgeti(L, table, 1);
            seen += luaL_typename(L, -1);
            lua_pop(L, 1);
        }
        const int made = ZtLua_pushCachedWeakKeyedTable(L, "test cache", &otherKey);
        const int again = ZtLua_pushCachedWeakKeyedTable(L, "test cache", &otherKey);
        // From here the stack grows by the metatable, its mode string, another weak-keyed table
        // and that table's metatable. So -3 is the mode "k", and -1 and -4 are the two metatables,
        // which must be one shared table.
        lua_getmetatable(L, -1);
        lua_getfield(L, -1, "__mode");
        ZtLua_makeWeakKeyedTable(L);
        lua_getmetatable(L, -1);
        return seen + std::to_string(made) + std::to_string(again) + lua_tostring(L, -3)
            + std::to_string(lua_rawequal(L, -1, -4));
    });
    EXPECT_EQ(outcome.message, "nilniltable10k1");
}

TEST_F(RegistryCache, MethodsComeFromTheAdvertisedTableFirst)
{
    lua_register(state, "size", size);
    // Three places a method can come from: a plain field, the __hasmethods table and __index. The
    // advertised object also has a field "size" that is a string, so finding the field first would
    // end in a call to a string.
    ASSERT_EQ(run("plain = {1, 2, 3, size = size}\n"
                          "advertised = setmetatable({1, size = 'not a method'}, {__hasmethods = {size = size}})\n"
                          "inherited = setmetatable({}, {__index = {size = size}})")
                  .status,
        0);
    struct Case {
        const char* object;
        const char* expected;
    };
    for (const Case& c : {Case{"plain", "3 x 1"}, Case{"advertised", "1 x 1"}, Case{"inherited", "0 x 1"}}) {
        SCOPED_TRACE(c.object);
        const std::string object = c.object;
        const Outcome outcome = native([&](lua_State* L) {
            lua_getglobal(L, object.c_str());
            lua_pushstring(L, "x");
            // size returns two values and LUA_MULTRET keeps both, so results is 2 and the expected
            // text ends in 1. The results stand at indices 1 and 2, where the object and "x" were.
            const int results = ZtLua_send(L, "size", 1, LUA_MULTRET);
            return std::to_string(lua_tointeger(L, 1)) + " " + lua_tostring(L, 2) + " " + std::to_string(results - 1);
        });
        EXPECT_EQ(outcome.message, c.expected);
    }
    const Outcome lookups = native([](lua_State* L) {
        lua_getglobal(L, "advertised");
        // A nil key finds no method. The final count of 2, after one object and two nils were
        // pushed, shows that the key was consumed and that failed lookups push nothing.
        lua_pushnil(L);
        const int ofNil = ZtLua_getMethod(L, 1);
        const int missing = ZtLua_getMethodByName(L, 1, "length");
        lua_pushnil(L);
        const int onNil = ZtLua_getMethodByName(L, 2, "size");
        return std::to_string(ofNil) + std::to_string(missing) + std::to_string(onNil) + std::to_string(lua_gettop(L));
    });
    EXPECT_EQ(lookups.message, "0002");
}

TEST_F(RegistryCache, SendReportsMisuseAndMissingMethods)
{
    struct Case {
        const char* name;
        std::function<int(lua_State*)> send;
        const char* message;
    };
    const Case cases[] = {
        {"a missing method", [](lua_State* L) { return ZtLua_send(L, "size", 0, 1); }, "method not found: size"},
        {"a missing method from the stack",
            [](lua_State* L) {
                // The name comes from the stack here, and the error then shows "< unknown >"
                // instead of it.
                lua_pushstring(L, "size");
                return ZtLua_stackSend(L, 0, 1);
            },
            "method not found: < unknown >"},
        {"a name that is no string",
            [](lua_State* L) {
                // Lua would gladly convert a number to a string, but as a message name it is
                // refused. It is argument 2 because the table is at index 1.
                lua_pushinteger(L, 1);
                return ZtLua_stackSend(L, 0, 1);
            },
            "bad argument #2 to '?' (message identifier expected, got number)"},
        {"a negative count", [](lua_State* L) { return ZtLua_send(L, "size", -1, 1); }, "Assertion failed: 0 <= inCount"},
        {"more arguments than the stack holds", [](lua_State* L) { return ZtLua_send(L, "size", 1, 1); },
            "Assertion failed: 2 + inCount <= msgIndex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = native([&](lua_State* L) {
            // The object is the only value on the stack, so the message lands at index 2. The rule
            // 2 + inCount <= msgIndex then holds for a count of 0 (2 <= 2) and fails for 1 (3 <=
            // 2).
            lua_newtable(L);
            return std::to_string(c.send(L));
        });
        EXPECT_EQ(outcome.status, LUA_ERRRUN);
        EXPECT_EQ(outcome.message, c.message);
    }
}

TEST_F(RegistryCache, AnInvalidatedProxyRefusesEveryFieldAccess)
{
    lua_register(state, "invalidate", [](lua_State* L) {
        ZtLua_invalidateProxyUserdata(L, 1);
        return 0;
    });
    struct Case {
        const char* code;
        const char* message;
    };
    // "t:1: " is the position in the test chunk, so the error is blamed on the line that touched
    // the proxy.
    const char* const prefix = "t:1: Attempted to access an invalidated native object proxy \"< unknown >\" for key ";
    // Reads and writes are both refused. The key is shown as text: a number is converted, while a
    // boolean has no string form here and becomes "< unknown >".
    const Case cases[] = {
        {"return proxy.name", "\"name\""},
        {"proxy[2] = 1", "\"2\""},
        {"return proxy[true]", "\"< unknown >\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // newproxy is Lua 5.1's function for a bare userdata without a metatable, so the refusal
        // comes from invalidate alone.
        const Outcome outcome = run(std::string("proxy = newproxy() invalidate(proxy) ") + c.code);
        EXPECT_EQ(outcome.status, LUA_ERRRUN);
        EXPECT_EQ(outcome.message, prefix + std::string(c.message));
    }
    // Invalidation leaves a table's own fields in place: rawget still finds "kept" and next still
    // gives the key "name". In the concatenation select counts for its first value only.
    EXPECT_EQ(run("local t = {name = 'kept'} invalidate(t) return rawget(t, 'name') .. select(2, pcall(next, t))").message,
        "keptname");
    // Strings are refused as a target, and pcall catches the failed assertion like an ordinary Lua
    // error.
    EXPECT_EQ(run("return select(2, pcall(invalidate, 'text'))").message,
        "Assertion failed: ZtLua_isIndexable( L, index )");
}
