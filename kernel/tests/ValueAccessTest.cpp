// Value access for native modules: strict reads, integer checks, table fields, named integers,
// kernel types, copies and parameter counts.
#include "kernel/tests/support/KernelTesting.h"

#include <gmock/gmock.h>

#include <string>

using namespace kernel::testing;

namespace {

using Code = std::function<std::string(lua_State*)>;

// One row of a table-driven test. The code runs as a native function on the state and returns a
// string. With status 0 the text is that string; with LUA_ERRRUN it is the message of the error
// raised. Most rows join several results into one string, so each character or group in the text
// stands for one check, in the order of the calls.
struct Case {
    const char* name;
    Code code;
    int status;
    std::string text;
};

// Uses the format with which Lua 5.1 itself prints numbers, so 11.5 gives "11.5" and 4.0 gives
// "4", where std::to_string would give "11.500000" and "4.000000".
std::string number(lua_Number value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.14g", value);
    return text;
}

// Pushes the expression's value at index 1 and reads it.
template <typename Read>
Code readOf(const char* expression, Read read)
{
    // The closure copies the pointer and not the characters, so the expression must outlive it.
    // String literals do.
    return [expression, read](lua_State* L) {
        pushValue(L, expression);
        return read(L);
    };
}

// The entry with a null name ends the list, as the descriptor carries no count.
const ZtNamedInteger colourEntries[] = {{"red", 1}, {"blue", 2}, {nullptr, 0}};
const ZtNamedIntegers colours = {"Colour", colourEntries};
// Has the same entries but no name, for the messages that must do without one. It is a separate
// descriptor with its own cached table, so changing that table does not disturb colours.
const ZtNamedIntegers unnamed = {nullptr, colourEntries};

// All rows of a test share one state. What a row leaves in globals or cached tables is seen by the
// rows after it, so their order can matter. The trace adds the row's name to a failure.
void runCases(const Case* begin, const Case* end)
{
    UniversePtr universe = openUniverse();
    lua_State* L = ZtLuaState_open(universe.get());
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        const Outcome outcome = runNative(L, c->code);
        EXPECT_EQ(outcome.status, c->status);
        EXPECT_EQ(outcome.message, c->text);
    }
    ZtLuaState_close(L);
}

const char* const expectedInteger = "expected integer, got ";

// A userdata with the kernel's trailer marking a native object.
void pushNativeObject(lua_State* L)
{
    // 16 bytes of payload and then the 8-byte trailer. The literal is seven letters and one byte
    // of value 1; its closing null is not copied.
    auto* block = static_cast<char*>(lua_newuserdata(L, 16 + 8));
    std::memcpy(block + 16, "ZtHgLua\1", 8);
}

}

// The checking reads raise an error for a wrong type or an integer that does not fit, while the
// converting ones return 0 or null. Neither kind accepts Lua's usual coercion between strings and
// numbers: '12' reads as 0, and 12 read as a string gives null.
TEST(ValueAccess, StrictReadsAndIntegerChecks)
{
    // The limits are tried on both sides. For 32 bits -2^31 passes and 2^31 is refused, and for 64
    // bits the same holds at -2^63 and 2^63. The converting read cuts -3.9 to -3 and returns 0 for
    // 2^40, which does not fit. NaN is written as -(0/0) where its text matters, because on x86
    // 0/0 has its sign bit set and prints as "-nan".
    const Case cases[] = {
        {"a string is no number", readOf("'12'", [](lua_State* L) { return number(ZtLua_toNumberNoConvert(L, 1)); }), 0,
            "0"},
        {"a number is no string",
            readOf("12", [](lua_State* L) { return std::to_string(ZtLua_toStringNoConvert(L, 1) == nullptr); }), 0, "1"},
        {"checkNumber of a string", readOf("'12'", [](lua_State* L) { return number(ZtLua_checkNumber(L, 1)); }),
            LUA_ERRRUN, "bad argument #1 to '?' (number expected, got string)"},
        {"checkInteger of 3.0", readOf("3.0", [](lua_State* L) { return std::to_string(ZtLua_checkInteger(L, 1)); }),
            0, "3"},
        {"checkInteger of -2^31",
            readOf("-2^31", [](lua_State* L) { return std::to_string(ZtLua_checkInteger(L, 1)); }), 0, "-2147483648"},
        {"checkInteger of 3.5", readOf("3.5", [](lua_State* L) { return std::to_string(ZtLua_checkInteger(L, 1)); }),
            LUA_ERRRUN, std::string(expectedInteger) + "3.5"},
        {"checkInteger of 2^31", readOf("2^31", [](lua_State* L) { return std::to_string(ZtLua_checkInteger(L, 1)); }),
            LUA_ERRRUN, std::string(expectedInteger) + "2147483648"},
        {"checkInteger of NaN",
            readOf("-(0/0)", [](lua_State* L) { return std::to_string(ZtLua_checkInteger(L, 1)); }), LUA_ERRRUN,
            std::string(expectedInteger) + "nan"},
        {"checkInteger of infinity",
            readOf("math.huge", [](lua_State* L) { return std::to_string(ZtLua_checkInteger(L, 1)); }), LUA_ERRRUN,
            std::string(expectedInteger) + "inf"},
        {"checkInteger64 of 2^31",
            readOf("2^31", [](lua_State* L) { return std::to_string(ZtLua_checkInteger64(L, 1)); }), 0, "2147483648"},
        {"checkInteger64 of -2^63",
            readOf("-2^63", [](lua_State* L) { return std::to_string(ZtLua_checkInteger64(L, 1)); }), 0,
            "-9223372036854775808"},
        {"checkInteger64 of 2^63",
            readOf("2^63", [](lua_State* L) { return std::to_string(ZtLua_checkInteger64(L, 1)); }), LUA_ERRRUN,
            std::string(expectedInteger) + "9.2233720368548e+18"},
        {"toInteger truncates toward zero",
            readOf("-3.9", [](lua_State* L) { return std::to_string(ZtLua_toIntegerNoConvert(L, 1)); }), 0, "-3"},
        {"toInteger out of range",
            readOf("2^40", [](lua_State* L) { return std::to_string(ZtLua_toIntegerNoConvert(L, 1)); }), 0, "0"},
        {"toInteger64 of NaN",
            readOf("0/0", [](lua_State* L) { return std::to_string(ZtLua_toInteger64NoConvert(L, 1)); }), 0, "0"},
        {"optInteger of nil",
            readOf("nil", [](lua_State* L) { return std::to_string(ZtLua_optInteger(L, 1, 7) + ZtLua_optInteger(L, 2, 1)); }),
            0, "8"},
        {"optBoolean of 0", readOf("0", [](lua_State* L) { return std::to_string(ZtLua_optBoolean(L, 1, 1)); }),
            LUA_ERRRUN, "bad argument #1 to '?' (boolean expected, got number)"},
        {"checkUserdata of a table", readOf("{}", [](lua_State* L) { return std::to_string(ZtLua_checkUserdata(L, 1) != nullptr); }),
            LUA_ERRRUN, "bad argument #1 to '?' (userdata expected, got table)"},
        {"normalize below the bottom",
            readOf("1", [](lua_State* L) { return std::to_string(ZtLua_normalize(L, -3)); }), LUA_ERRRUN,
            "Assertion failed: 0 <= index"},
        {"normalize a pseudo-index",
            readOf("1", [](lua_State* L) { return std::to_string(ZtLua_normalize(L, LUA_GLOBALSINDEX) == LUA_GLOBALSINDEX); }),
            0, "1"},
    };
    // In the optInteger row index 1 holds nil and index 2 is absent, and both take their defaults:
    // 7 + 1 = 8. In the normalize rows one value is on the stack, so -3 would mean 1 + 1 - 3 = -1
    // and is refused, while a pseudo-index comes back unchanged.
    runCases(std::begin(cases), std::end(cases));
}

TEST(ValueAccess, TableFields)
{
    // The key 'inherited' exists only through __index, so a helper that read raw would miss it.
    // The fields f and zero separate false from nil and 0 from false.
    const char* const table = "setmetatable({n = 2.5, s = 'x', f = false, zero = 0, [3] = 'three'}, "
                              "{__index = function(t, k) return k == 'inherited' and 9 or nil end})";
    // An error about a field names argument #-1, because the value is checked at the top of the
    // stack after being fetched. The optNumber row for nil passes the table itself as -1, which
    // must still mean the table once the helper has pushed something.
    const Case cases[] = {
        {"reads through metamethods", readOf(table, [](lua_State* L) {
             // 2.5 from the table plus 9 from the metamethod gives 11.5.
             return number(ZtLuaTable_toNumber(L, 1, "n") + ZtLuaTable_checkNumber(L, 1, "inherited"));
         }),
            0, "11.5"},
        {"to of another type", readOf(table, [](lua_State* L) {
             // 'x' is no number and gives 0, 2.5 is no string and gives null, and 0 counts as true
             // as it does in Lua: "0", "1", "1".
             return number(ZtLuaTable_toNumber(L, 1, "s")) + std::to_string(ZtLuaTable_toString(L, 1, "n") == nullptr)
                 + std::to_string(ZtLuaTable_toBoolean(L, 1, "zero"));
         }),
            0, "011"},
        {"optNumber on false", readOf(table, [](lua_State* L) { return number(ZtLuaTable_optNumber(L, 1, "f", 1)); }),
            LUA_ERRRUN, "bad argument #-1 to '?' (number expected, got boolean)"},
        {"optNumber on nil", readOf(table, [](lua_State* L) { return number(ZtLuaTable_optNumber(L, -1, "none", 4)); }),
            0, "4"},
        {"hasBoolean on 0", readOf(table, [](lua_State* L) {
             // Starts at 7 to show when it is written. The field zero is a number, so the result
             // is 0 and the 7 stays; f is a boolean, so the result is 1 and value becomes 0.
             int value = 7;
             std::string seen = std::to_string(ZtLuaTable_hasBoolean(L, 1, "zero", &value));
             seen += std::to_string(value);
             seen += std::to_string(ZtLuaTable_hasBoolean(L, 1, "f", &value));
             return seen + std::to_string(value);
         }),
            0, "0710"},
        {"by index", readOf(table, [](lua_State* L) {
             ZtLuaTable_setNumberAtIndex(L, 1, 4, 16);
             const char* text = nullptr;
             ZtLuaTable_hasStringAtIndex(L, 1, 3, &text);
             // The final 0 shows that isString is strict here: lua_isstring would accept the
             // number 16. The text pointer stays valid because the table still holds the string.
             return text + number(ZtLuaTable_checkNumberAtIndex(L, 1, 4))
                 + std::to_string(ZtLuaTable_isStringAtIndex(L, 1, 4));
         }),
            0, "three160"},
        {"writes and key checks", readOf(table, [](lua_State* L) {
             ZtLuaTable_setString(L, 1, "s", "y");
             ZtLuaTable_setBoolean(L, 1, "b", 1);
             lua_pushinteger(L, 5);
             ZtLuaTable_setFrom(L, 1, "five", -1);
             // False under f still counts as a present key, while none does not. The closing 2 is
             // the table and the pushed 5, so setFrom copies its source without popping it and the
             // other helpers leave the stack as it was.
             return std::string(ZtLuaTable_checkString(L, 1, "s")) + std::to_string(ZtLuaTable_checkBoolean(L, 1, "b"))
                 + number(ZtLuaTable_toNumber(L, 1, "five")) + std::to_string(ZtLuaTable_hasKey(L, 1, "f"))
                 + std::to_string(ZtLuaTable_hasKey(L, 1, "none")) + std::to_string(lua_gettop(L));
         }),
            0, "y15102"},
        {"a null key", readOf(table, [](lua_State* L) { return number(ZtLuaTable_toNumber(L, 1, nullptr)); }),
            LUA_ERRRUN, "Assertion failed: key"},
        {"a nil table reads nil", readOf("nil", [](lua_State* L) {
             lua_pushstring(L, "k");
             // A plain lua_gettable would raise an error on nil. This one replaces the key with
             // nil, so the stack stays at two values.
             ZtLua_getTable(L, 1);
             return std::to_string(lua_isnil(L, -1)) + std::to_string(lua_gettop(L));
         }),
            0, "12"},
        {"raw reads need a table", readOf("1", [](lua_State* L) {
             // The state's address serves merely as some pointer key. The call fails before using
             // it, since index 1 is a number and type 5 is a table.
             ZtLua_rawGetUD(L, 1, L);
             return std::string();
         }),
            LUA_ERRRUN, "Assertion failed: (lua_type(L, (source)) == 5)"},
        {"references", readOf("{}", [](lua_State* L) {
             lua_pushstring(L, "kept");
             const int reference = ZtLuaTable_ref(L, 1);
             lua_rawgeti(L, 1, reference);
             ZtLuaTable_unref(L, 1, reference);
             // Releasing LUA_NOREF must do nothing. The string read afterwards is the copy that
             // rawgeti pushed, which keeps it alive after its reference is gone.
             ZtLuaTable_unref(L, 1, LUA_NOREF);
             return std::string(lua_tostring(L, -1));
         }),
            0, "kept"},
    };
    runCases(std::begin(cases), std::end(cases));
}

TEST(ValueAccess, NamedIntegers)
{
    const auto check = [](const char* expression) {
        return readOf(expression, [](lua_State* L) { return std::to_string(ZtLua_checkNamedInteger(L, 1, &colours)); });
    };
    const Case cases[] = {
        {"the table maps both ways", [](lua_State* L) {
             ZtLua_pushCachedNamedIntegersTable(L, &colours);
             // One table serves both directions: "red" leads to 1, and the integer key 2 leads to
             // "blue".
             lua_getfield(L, 1, "red");
             lua_rawgeti(L, 1, 2);
             return std::to_string(lua_tointeger(L, 2)) + lua_tostring(L, 3);
         },
            0, "1blue"},
        {"by name without a state", [](lua_State*) {
             int32_t value = 0;
             std::string seen = std::to_string(ZtNamedIntegers_getByName(&colours, "blue", &value));
             seen += std::to_string(value);
             // Names are matched by case, so "Blue" is not found, and a null descriptor simply
             // finds nothing. With the first lookup's 1 and its value 2 this makes "1200".
             return seen + std::to_string(ZtNamedIntegers_getByName(&colours, "Blue", &value))
                 + std::to_string(ZtNamedIntegers_getByName(nullptr, "blue", &value));
         },
            0, "1200"},
        {"push a known value", [](lua_State* L) {
             ZtLua_pushNamedInteger(L, 2, &colours);
             return std::string(lua_tostring(L, -1));
         },
            0, "blue"},
        {"push an unknown value", [](lua_State* L) {
             ZtLua_pushNamedInteger(L, 3, &colours);
             return std::string();
         },
            LUA_ERRRUN, "Could not push named integer of type 'Colour'. Unknown value. (3)"},
        {"check a name", check("'blue'"), 0, "2"},
        {"check a number", check("2"), LUA_ERRRUN,
            "Error reading named integer of type 'Colour', expected string got number"},
        {"check an unknown name", check("'green'"), LUA_ERRRUN, "Error reading named integer of type 'Colour', got green"},
        {"check a name made fractional", [](lua_State* L) {
             // The lookup reads the same cached table, so the 1.5 stored here reaches the integer
             // check and is refused. The change lasts for the rest of the state; the later row for
             // 'red' still gets 1, as it goes through colours.
             ZtLua_pushCachedNamedIntegersTable(L, &unnamed);
             lua_pushnumber(L, 1.5);
             lua_setfield(L, 1, "red");
             lua_pushstring(L, "red");
             return std::to_string(ZtLua_checkNamedInteger(L, 2, &unnamed));
         },
            LUA_ERRRUN, std::string(expectedInteger) + "1.5"},
        {"opt of nil", readOf("nil", [](lua_State* L) {
             // The default 9, followed by a stack of one value: nothing is left behind.
             return std::to_string(ZtLua_optNamedInteger(L, 1, &colours, 9)) + std::to_string(lua_gettop(L));
         }),
            0, "91"},
        {"opt of a name", readOf("'red'", [](lua_State* L) {
             return std::to_string(ZtLua_optNamedInteger_noThrow(L, 1, &colours, 9));
         }),
            0, "1"},
    };
    runCases(std::begin(cases), std::end(cases));

    // Input that the variant without errors must survive: it returns the default and writes
    // exactly one line to stderr.
    struct Quiet {
        const char* expression;
        const ZtNamedIntegers* descriptor;
        const char* line;
    };
    const Quiet quiet[] = {
        {"'green'", &colours, "Error reading named integer of type 'Colour', got 'green'\n"},
        {"2", &colours, "Error reading named integer of type 'Colour', got value of type number\n"},
        {"'red'", &unnamed, "Integer value expected for named integer of type '< unknown >'.\n"},
    };
    UniversePtr universe = openUniverse();
    lua_State* L = ZtLuaState_open(universe.get());
    // The state is new, so the cached table has to be changed again. Popping it afterwards loses
    // nothing, as the cache still holds it.
    ZtLua_pushCachedNamedIntegersTable(L, &unnamed);
    lua_pushnumber(L, 1.5);
    lua_setfield(L, -2, "red");
    lua_pop(L, 1);
    for (const Quiet& q : quiet) {
        SCOPED_TRACE(q.expression);
        ::testing::internal::CaptureStderr();
        const Outcome outcome = runNative(L, [&](lua_State* state) {
            pushValue(state, q.expression);
            return std::to_string(ZtLua_optNamedInteger_noThrow(state, 1, q.descriptor, 9));
        });
        // This also ends the capture, so it must run in each round before the next one starts. The
        // whole text is compared, so any further output would fail the test.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), q.line);
        EXPECT_EQ(outcome.message, "9");
    }
    ZtLuaState_close(L);
}

TEST(ValueAccess, KernelTypesCopiesAndParameterCounts)
{
    // Index 0 is accepted only on an empty stack, where the type is -1, Lua's "none". Type 9 lies
    // just past Lua's last type, 8 for threads, and is therefore reported as unknown.
    const Case cases[] = {
        {"type of index 0 on an empty stack", [](lua_State* L) { return std::to_string(ZtLua_type(L, 0)); }, 0, "-1"},
        {"type of index 0 on a filled stack", readOf("1", [](lua_State* L) { return std::to_string(ZtLua_type(L, 0)); }),
            LUA_ERRRUN, "Assertion failed: lua_gettop( L ) == 0"},
        {"a native object", [](lua_State* L) {
             pushNativeObject(L);
             // A userdata without the trailer, for contrast: it stays type 7, Lua's own userdata,
             // while the marked one is reported as -2.
             lua_newuserdata(L, 16);
             return std::to_string(ZtLua_type(L, 1)) + ZtLua_typename(L, 1) + std::to_string(ZtLua_type(L, 2))
                 + ZtLua_typename(L, 2) + std::to_string(ZtLua_checkType(L, 1, ZT_LUA_TNATIVEOBJECT, nullptr) != nullptr);
         },
            0, "-2native object7userdata1"},
        {"checkType of a native object", readOf("{}", [](lua_State* L) {
             // A type name, when given, replaces the general one in the message.
             return std::to_string(ZtLua_checkType(L, 1, ZT_LUA_TNATIVEOBJECT, "Widget") != nullptr);
         }),
            LUA_ERRRUN, "bad argument #1 to '?' (Widget expected, got table)"},
        {"checkType of an unknown type", readOf("{}", [](lua_State* L) {
             return std::to_string(ZtLua_checkType(L, 1, 9, nullptr) != nullptr);
         }),
            LUA_ERRRUN, "bad argument #1 to '?' (unknown type expected, got table)"},
        {"checkAny above the stack", [](lua_State* L) {
             ZtLua_checkAny(L, 0);
             return std::string();
         },
            LUA_ERRRUN, "Assertion failed: nIndex > 0"},
        {"equalsString", readOf("'ab\\0c'", [](lua_State* L) {
             // The Lua string has four bytes with a null in the middle. Comparing only up to the
             // null would call it equal to "ab", but the whole length counts. An absent index has
             // length 0.
             lua_pushstring(L, "ab");
             return std::to_string(ZtLua_equalsString(L, 1, "ab")) + std::to_string(ZtLua_equalsString(L, 2, "ab"))
                 + std::to_string(ZtLua_strlen(L, 1)) + std::to_string(ZtLua_strlen(L, 3));
         }),
            0, "0140"},
        {"shallowCopy of a table", readOf("setmetatable({1, a = 2}, {__index = {b = 3}})", [](lua_State* L) {
             const int pushed = ZtLua_shallowCopy(L, 1);
             lua_getmetatable(L, 1);
             lua_getmetatable(L, 2);
             lua_getfield(L, 2, "b");
             // One value pushed, not the same table, but the same metatable; then length 1, a = 2,
             // and b = 3 found through the shared metatable.
             return std::to_string(pushed) + std::to_string(lua_rawequal(L, 1, 2)) + std::to_string(lua_rawequal(L, 3, 4))
                 + std::to_string(lua_objlen(L, 2)) + number(ZtLuaTable_toNumber(L, 2, "a")) + lua_tostring(L, -1);
         }),
            0, "101123"},
        {"shallowCopy of a coroutine and of none", readOf("coroutine.create(function() end)", [](lua_State* L) {
             // Neither a coroutine nor an empty index can be copied. The result 0 tells the caller
             // that nothing was pushed, and the stack still holds one value.
             std::string pushed = std::to_string(ZtLua_shallowCopy(L, 1));
             pushed += std::to_string(ZtLua_shallowCopy(L, 5));
             pushed += std::to_string(ZtLua_shallowCopy(L, 0));
             return pushed + std::to_string(lua_gettop(L));
         }),
            0, "0001"},
        {"more parameters than expected", [](lua_State* L) {
             for (int i = 0; i < 4; ++i)
                 lua_pushinteger(L, i);
             // Surplus parameters are dropped from the top, 4 down to 2, whereas too few raise an
             // error.
             ZtLua_warnParameterCount(L, 2);
             return std::to_string(lua_gettop(L));
         },
            0, "2"},
        {"fewer parameters than expected", readOf("1", [](lua_State* L) {
             ZtLua_warnParameterCount(L, 2);
             return std::string();
         }),
            LUA_ERRRUN, "Insufficent parameters. Wanted 2, received 1."},
        {"a negative parameter count", [](lua_State* L) {
             ZtLua_warnParameterCount(L, -1);
             return std::string();
         },
            LUA_ERRRUN, "Assertion failed: 0 <= expectedCount"},
        {"functions added to a table", readOf("{}", [](lua_State* L) {
             const luaL_Reg functions[] = {{"chain", ZtLua_chain}, {nullptr, nullptr}};
             ZtLua_addFunctionsToTable(L, 1, functions);
             // A null list is accepted and adds nothing.
             ZtLua_addFunctionsToTable(L, 1, nullptr);
             lua_getfield(L, 1, "chain");
             lua_pushstring(L, "first");
             lua_pushstring(L, "second");
             lua_call(L, 2, LUA_MULTRET);
             // The table and one result remain: called with two strings, the function gives back
             // the first alone.
             return std::to_string(lua_gettop(L)) + lua_tostring(L, -1);
         }),
            0, "2first"},
        {"a null function", readOf("{}", [](lua_State* L) {
             // A list ends at a null name, so a named entry with a null function is not taken for
             // the end and raises an error.
             const luaL_Reg functions[] = {{"none", nullptr}, {nullptr, nullptr}};
             ZtLua_addFunctionsToTable(L, 1, functions);
             return std::string();
         }),
            LUA_ERRRUN, "Assertion failed: function"},
    };
    runCases(std::begin(cases), std::end(cases));
}

// A yield is allowed in a coroutine's own code, not through a native call or outside coroutines.
TEST(ValueAccess, CanYieldSeesNativeCallLevels)
{
    UniversePtr universe = openUniverse();
    lua_State* L = ZtLuaState_open(universe.get());
    lua_register(L, "canYield", ZtLuaInternal_canYield_L);
    // In the coroutine's own code the answer is true. Inside pcall it is false, because that C
    // call lies between the function and the resume; select drops pcall's success flag to reach
    // the answer. The last call runs in the chunk's own thread, outside the coroutine, and gives
    // false.
    EXPECT_EQ(runChunk(L, "local direct, protected = coroutine.wrap(function() return canYield(), select(2, pcall(canYield)) end)() "
                          "return tostring(direct) .. tostring(protected) .. tostring(canYield())")
                  .message,
        "truefalsefalse");
    ZtLuaState_close(L);
}
