// The debug library's additions: instruction and function descriptions, the current instruction,
// halts from scripts, and dumps and loads of halted code.
#include "kernel/tests/support/KernelTesting.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <string>

using namespace kernel::testing;
using ::testing::HasSubstr;

namespace {

// Each test gets its own universe and state, so halts, hooks and globals set by one test do not
// reach the next.
class DebugExtensions : public ::testing::Test {
protected:
    void SetUp() override { L = ZtLuaState_open(universe.get()); }
    void TearDown() override { ZtLuaState_close(L); }

    // An error comes back through the same string as a result, so a test compares either one with
    // its expected text.
    std::string run(const std::string& code) { return runChunk(L, code).message; }

    // Created with the fixture before SetUp and destroyed after TearDown, so the state is closed
    // while its universe still exists.
    UniversePtr universe = openUniverse();
    lua_State* L = nullptr;
};

}

TEST_F(DebugExtensions, DisassembleDescribesOneInstructionWord)
{
    // One instruction word, written as a Lua expression so that Lua does the arithmetic, and the
    // fields expected from it.
    struct Case {
        const char* word;
        const char* expected;  // opcode, test, A, B, C, Bx, sBx
    };
    // The opcode takes the low 6 bits and A the next 8, so A counts in steps of 64. C and Bx start
    // at bit 14 and B at bit 23. sBx is stored with 131071 added, so 131071 + 2 reads as 2.
    // Operands the opcode does not use are nil, and a fraction is cut off, so 0.9 equals 0.
    const Case cases[] = {
        {"0", "MOVE false 0 0 nil nil nil"},
        {"0.9", "MOVE false 0 0 nil nil nil"},
        {"1 + 3 * 64 + 2 * 2^14", "LOADK false 3 nil nil 2 nil"},
        {"22 + (131071 + 2) * 2^14", "JMP false 0 nil nil nil 2"},
        {"23 + 1 * 64 + 256 * 2^23 + 1 * 2^14", "EQ true 1 256 1 nil nil"},
        {"38 + 5 * 2^14", "HALT false 0 nil nil 5 nil"},
    };
    for (const Case& c : cases) {
        // Names the failing word in the report, as all cases share one expectation.
        SCOPED_TRACE(c.word);
        EXPECT_EQ(run(std::string("local d = debug.disassemble(") + c.word + ") return "
                      "table.concat({d.opcode, tostring(d.test), tostring(d.A), tostring(d.B), tostring(d.C), "
                      "tostring(d.Bx), tostring(d.sBx)}, ' ')"),
            c.expected);
    }
    // HALT, 38, is the highest opcode, so 39 is the first invalid one. The second case also sets A
    // to 1, which shows that only the low 6 bits are taken as the opcode.
    EXPECT_EQ(run("return select(2, pcall(debug.disassemble, 39))"), "invalid opcode");
    EXPECT_EQ(run("return select(2, pcall(debug.disassemble, 63 + 64))"), "invalid opcode");
    // 2^32 is the first number too large for a 32-bit word, and 0/0 is not a number, which a plain
    // comparison with the upper limit could let through.
    EXPECT_THAT(run("return select(2, pcall(debug.disassemble, 2^32))"), HasSubstr("instruction word out of range"));
    EXPECT_THAT(run("return select(2, pcall(debug.disassemble, 0/0))"), HasSubstr("instruction word out of range"));
}

// The instruction making the call, counted from 1 in its function, and the function's pc base.
TEST_F(DebugExtensions, GetinfoGivesTheCurrentInstruction)
{
    // main has 16 instructions; f: 1 LOADK 0 -1 / 2 GETGLOBAL 1 -2 / 3 GETTABLE 1 1 -3 / 4 LOADK 2 -4 /
    // 5 LOADK 3 -5 / 6 CALL 1 3 2
    EXPECT_EQ(run("local function f() local x = 1 local i = debug.getinfo(1, 'c') return i.currentpc, i.pcbase end "
                  "local pc, base = f() return pc .. ' ' .. base .. ' ' .. debug.getinfo(1, 'c').pcbase"),
        "6 16 0");
    // A C function has no instructions, so both values are -1.
    EXPECT_EQ(run("local i = debug.getinfo(print, 'c') return i.currentpc .. ' ' .. i.pcbase"), "-1 -1");
    // A function passed as a value is not a running call, so it has no current instruction even
    // though it is a Lua function.
    EXPECT_EQ(run("local i = debug.getinfo(function() end, 'c') return i.currentpc .. ' ' .. i.pcbase"), "-1 -1");
    // Without the option 'c' the fields are left out entirely.
    EXPECT_EQ(run("local i = debug.getinfo(1, 'l') return tostring(i.currentpc)"), "nil");
}

TEST_F(DebugExtensions, DescribefnListsAFunctionAndItsNestedOnes)
{
    // The halt is set before the description is made. So d.code[2] shows the HALT now in place,
    // while d.halts gives the index and the instruction it replaced, a CLOSURE. The nested
    // function follows f's 6 instructions, so its base is 97 + 6 = 103. Its scalars hold only 1.5,
    // because true is no entry in the constant table, and a C function such as print has no
    // description.
    const char* code = "local up = 7\n"
                       "local function f(a, ...)\n"
                       "  local s = 'x'\n"
                       "  return function() return up, s, 1.5, true end\n"
                       "end\n"
                       "debug.sethalt(f, 2)\n"
                       "local d = debug.describefn(f)\n"
                       "local n = d.constants.functions[1]\n"
                       "local scalars = d.constants.scalars\n"
                       "return table.concat({d.source, d.lineDefined, d.lastlineDefined, d.pcbase, d.numParams,\n"
                       "  d.is_vararg, d.maxstacksize, #d.code, debug.disassemble(d.code[2]).opcode,\n"
                       "  #d.halts, d.halts[1].index, debug.disassemble(d.halts[1].instruction).opcode,\n"
                       "  table.concat(d.lines, ','), table.concat(d.upvalues, ','), d.nups, #d.locals,\n"
                       "  d.locals[3].varname, d.locals[3].startpc, d.locals[3].endpc, scalars[1],\n"
                       "  '[' .. n.source .. ']', n.pcbase, table.concat(n.upvalues, ','),\n"
                       "  table.concat(n.constants.scalars, ','), tostring((debug.describefn(print)))}, ' ')";
    // main has 97 instructions; f (locals a, arg, s): 1 [3] LOADK 2 -1 / 2 [4] CLOSURE 3 0 /
    // 3 [4] GETUPVAL 0 0 / 4 [4] MOVE 0 2 / 5 [4] RETURN 3 2 / 6 [5] RETURN 0 1; the nested one has 6
    EXPECT_EQ(run(code), "=t 2 5 97 1 7 4 6 HALT 1 2 CLOSURE 3,4,4,4,4,5 up 1 3 s 1 5 x [] 103 up,s 1.5 nil");
}

// Dumps hold the instructions that halts replaced; a loaded HALT has no entry, so is refused.
TEST_F(DebugExtensions, DumpsOfHaltedCodeLoadAndLoadedHaltsAreRefused)
{
    // Empties stdio's buffer first, so the capture holds only what the halted call prints.
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    // The function g comes from a dump taken while f was halted. It runs without stopping and its
    // code equals the text saved before the halt was set, so the dump contains the replaced
    // instruction and not the HALT.
    EXPECT_EQ(run("local function f(a) return a + 1 end\n"
                  "local before = table.concat(debug.describefn(f).code, ',')\n"
                  "debug.sethalt(f, 1)\n"
                  "local g = loadstring(string.dump(f))\n"
                  "return f(1) .. ' ' .. g(2) .. ' ' .. tostring(table.concat(debug.describefn(g).code, ',') == before)"),
        "2 3 true");
    std::fflush(stdout);
    // One line for two calls: only f still has its halt. The numbers in brackets are f's base,
    // after the 47 instructions of the main chunk, and the index 1.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "halt hit: =t:1 (47+1)\n");

    // "local a = 7": LOADK 0 -1, RETURN 0 1; the LOADK word becomes a HALT naming entry 0
    EXPECT_EQ(run("local dump = string.dump(loadstring('local a = 7'))\n"
                  "local ret = string.char(0x1e, 0, 0x80, 0)\n"
                  "local at = dump:find(ret, 1, true)\n"
                  "local halted = dump:sub(1, at - 5) .. string.char(38, 0, 0, 0) .. dump:sub(at)\n"
                  "assert(loadstring(dump:sub(1, at - 5) .. string.char(1, 0, 0, 0) .. dump:sub(at)))\n"
                  "return select(2, loadstring(halted))"),
        "binary string: bad code in precompiled chunk");
}

TEST_F(DebugExtensions, ScriptHaltsAreSetClearedAndListed)
{
    // Instruction 1 compares and 2 is the jump that belongs to it, so a halt asked for at 2 is
    // placed at 1, and that index is returned. Clearing does no such move: 2 gives false, 1 gives
    // true, and 1 again gives false. An index past the end, 99, gives nil, and so does listing the
    // halts of a C function.
    EXPECT_EQ(run("local function f(a, b) if a == b then return 1 end return 2 end\n"
                  "local set = {debug.sethalt(f, 2), debug.sethalt(f, 4), tostring(debug.sethalt(f, 99))}\n"
                  "local listed = table.concat(debug.gethalts(f), ',')\n"
                  "local cleared = {debug.clearhalt(f, 2), debug.clearhalt(f, 1), debug.clearhalt(f, 1)}\n"
                  "return table.concat(set, ',') .. ' ' .. listed .. ' ' .. tostring(cleared[1]) .. tostring(cleared[2])\n"
                  "  .. tostring(cleared[3]) .. ' ' .. table.concat(debug.gethalts(f), ',') .. ' ' ..\n"
                  "  tostring(debug.gethalts(print))"),
        "1,4,nil 1,4 falsetruefalse 4 nil");
}

namespace {

// The hook is a plain function pointer, so it counts in file-level variables.
int made = 0;
int freed = 0;

// One hook serves both events: created is nonzero when a prototype is made and zero when it is
// freed.
void countPrototypes(lua_State*, void*, int created)
{
    ++(created ? made : freed);
}

// Sets a halt whose hook is the thread's current hook: the debug library's, for a script hook.
int haltWithCurrentHook(lua_State* L)
{
    // The script gets back what lua_sethalt returned. Because the hook is looked up at this
    // moment, the script has to call debug.sethook before this function.
    lua_pushinteger(L, lua_sethalt(L, static_cast<int>(luaL_checkinteger(L, 2)), lua_gethook(L)));
    return 1;
}

}

TEST_F(DebugExtensions, ThePrototypeHookSeesPrototypesMadeAndFreed)
{
    // Installed after the state was opened, so prototypes made while opening it are not counted.
    lua_setprotohook(L, countPrototypes);
    // The loaded text has three prototypes: its main function and two nested ones. With f set to
    // nil nothing refers to them, so the full collection frees all three before the chunk returns.
    EXPECT_EQ(run("local f = loadstring('return function() return function() end end') f = nil "
                  "collectgarbage() return 'collected'"),
        "collected");
    // Removed here so that closing the state in TearDown does not call it for the prototypes freed
    // then.
    lua_setprotohook(L, nullptr);
    EXPECT_EQ(made, 4);  // the test's own chunk, still running, and the three loaded
    EXPECT_EQ(freed, 3);
}

TEST_F(DebugExtensions, AScriptHookCalledByAHaltSeesTheEventDebug)
{
    lua_register(L, "haltWithCurrentHook", haltWithCurrentHook);
    // Only return events are asked for. The first comes as debug.sethook itself returns, since the
    // hook is already set by then. The final debug.sethook() removes the hook before it returns
    // and so leaves no event. The halt at instruction 2 of f fires before that instruction returns
    // from f, so "debug" stands before the last "return".
    EXPECT_EQ(run("local events = {}\n"
                  "local function f() local x = 1 return x end\n"
                  "debug.sethook(function(event) events[#events + 1] = event end, 'r')\n"
                  "haltWithCurrentHook(f, 2)\n"
                  "f()\n"
                  "debug.sethook()\n"
                  "return table.concat(events, ',')"),
        "return,return,debug,return");  // sethook, haltWithCurrentHook, the halt in f, f
}
