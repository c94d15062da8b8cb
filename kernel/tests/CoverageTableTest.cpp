// The coverage table in a process without coverage: no results; dump data kept for the process.
#include "kernel/tests/support/KernelTesting.h"

#include <gmock/gmock.h>

using namespace kernel::testing;
using ::testing::StartsWith;

TEST(CoverageTable, HasNoResultsWithoutCoverageAndKeepsDumpData)
{
    UniversePtr universe = openUniverse();
    lua_State* L = ZtLuaState_open(universe.get());
    // The result is the number of values pushed, which the next line relies on to find the table
    // on top.
    EXPECT_EQ(KrLuaCoverage_push(L), 1);
    lua_setglobal(L, "coverage");
    // select counts results, so it tells "no value" (0) apart from a nil that was returned (1).
    EXPECT_EQ(runChunk(L, "return tostring(coverage.currentResults()) .. select('#', coverage.getDumpData())").message,
        "nil0");
    // Traced: "12" from the first read, length 3 for the string with a zero byte inside, then 0
    // results once nil has cleared the data.
    EXPECT_EQ(runChunk(L, "coverage.setDumpData(12) local first = coverage.getDumpData() "
                          "coverage.setDumpData('a\\0b') local second = coverage.getDumpData() "
                          "coverage.setDumpData(nil) return first .. #second .. select('#', coverage.getDumpData())")
                  .message,
        "1230");
    // The limit is exclusive: 2048 bytes fail, and 2047 below are kept whole. The traceLines call
    // in between leaves the data alone.
    EXPECT_THAT(runChunk(L, "coverage.setDumpData(string.rep('x', 2048))").message,
        StartsWith("Assertion failed: len < 2048 at kernel/source/dev_utils/KrLuaCoverage:"));
    EXPECT_EQ(runChunk(L, "coverage.setDumpData(string.rep('x', 2047)) coverage.traceLines('yes') "
                          "return #coverage.getDumpData()")
                  .message,
        "2047");
    ZtLuaState_close(L);
}
