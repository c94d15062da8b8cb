// Line and instruction coverage in a process that starts the kernel with coverage, as the program
// does with its coverage option.
#include "kernel/tests/support/KernelTesting.h"

#include <gmock/gmock.h>

#include <string>

using namespace kernel::testing;

namespace {

// GoogleTest runs this SetUp once, before the first test, so line mode is chosen and coverage
// initialised before a test opens its universe.
class CoverageEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        KrInit();
        KrLuaCoverage_enableLineCoverage();
        KrLuaCoverage_initCoverage();
    }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new CoverageEnvironment);

class Coverage : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = ZtLuaState_open(universe.get());
        KrLuaCoverage_push(state);
        lua_setglobal(state, "coverage");
    }
    // Runs before the fixture's members are destroyed, so the state is closed while its universe
    // is still open.
    void TearDown() override { ZtLuaState_close(state); }

    std::string run(const std::string& code) { return runChunk(state, code).message; }

    UniversePtr universe = openUniverse();
    lua_State* state = nullptr;
};

}

TEST_F(Coverage, CountsEachLineOfEachSource)
{
    run("x = 1");
    run("x = 2");
    EXPECT_EQ(run("local r = coverage.currentResults() return r[1]['=t'] .. ' ' .. tostring(r[2]['=t'])"), "3 nil");
    EXPECT_EQ(run("local f = loadstring('local a = 1\\nlocal b = 2\\n\\nreturn a + b', '=other') f() f()\n"
                  "local r = coverage.currentResults() return r[1]['=other'] .. r[2]['=other'] .. r[4]['=other'] .. "
                  "tostring(r[3]['=other'])"),
        "222nil");
}

TEST_F(Coverage, LinesBeyond8192AreNotCounted)
{
    const std::string code = std::string(8191, '\n') + "x = 1\ny = 2";
    EXPECT_EQ(runChunk(state, code).status, 0);
    EXPECT_EQ(run("local r = coverage.currentResults() return tostring(r[8192]['=t']) .. tostring(rawget(r, 8193))"),
        "1nil");
}

TEST_F(Coverage, ResettingDetachesTheResults)
{
    EXPECT_EQ(run("local before = coverage.currentResults(true)\n"
                  "local after = coverage.currentResults()\n"
                  "return tostring(before ~= after) .. before[1]['=t'] .. tostring(next(after[1])) .. #after"),
        "true1nil8192");
}

TEST_F(Coverage, TracingWritesEachCountedLineToTheKernelLog)
{
    run("coverage.traceLines(true)");
    CapturedLog log;
    run("x = 1");
    run("coverage.traceLines(false)");
    EXPECT_THAT(log.text(), ::testing::HasSubstr("L: =t:1\n\r\n"));
}

TEST(CoverageModes, InstructionsAreCountedPerFunction)
{
    // Declared before the universe, so it is destroyed after it, and line mode returns even if an
    // exception ends the test.
    struct InstructionMode {
        InstructionMode() { KrLuaCoverage_enableInstructionCoverage(); }
        ~InstructionMode() { KrLuaCoverage_enableLineCoverage(); }
    } mode;
    UniversePtr universe = openUniverse();
    lua_State* L = ZtLuaState_open(universe.get());
    KrLuaCoverage_push(L);
    lua_setglobal(L, "coverage");
    // main (32 instructions): 1 CLOSURE / 2 MOVE / 3 CALL / 4 MOVE / 5 CALL / ...; f (lines 1 to 3,
    // pc base 32): 1 LOADK / 2 RETURN / 3 RETURN
    const Outcome outcome = runChunk(L, "local function f()\n  return 1\nend\nf() f()\n"
                                        "local r = coverage.currentResults()\n"
                                        "return r[1][3][32] .. ' ' .. r[2][3][32] .. ' ' .. tostring(r[3][3]) .. ' ' .. "
                                        "r[1][0][0] .. ' ' .. tostring(r[0][0])");
    // Two calls of f give 2 for its instructions 1 and 2; its third, after the return, is never
    // reached, and main's first ran once.
    EXPECT_EQ(outcome.message, "2 2 nil 1 nil");
    ZtLuaState_close(L);
}
