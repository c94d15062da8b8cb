// The kernel table and its loggers, which print from their configured level upward.
#include "kernel/tests/support/KernelTesting.h"

#include <string>

using namespace kernel::testing;

namespace {

// The host's configuration: two loggers, one with a level that is not a level name.
int pushConfiguration(lua_State* L)
{
    // luaL_dostring keeps the chunk's results, so the table is left on the stack, and the 1
    // returned below counts it. The entry "plain" is a number on purpose, to test an entry that is
    // no table.
    luaL_dostring(L, "return {loggers = {net = {logLevel = 'info'}, odd = {logLevel = 'loud'}, plain = 1}}");
    return 1;
}

class KernelTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The braces set every callback to null, so only push is supplied. The universe is already
        // open at this point, because the member initializer runs before SetUp.
        KrConfigurationCallbacks callbacks{};
        callbacks.push = pushConfiguration;
        KrConfiguration_setConfigurationCallbacks(&callbacks);
        state = ZtLuaState_open(universe.get());
        lua_pushcfunction(state, KrKernelTable_L);
        lua_setglobal(state, "kernelTable");
        // Kept in a global, so the chunks of a test share this one table and can compare it with a
        // second one.
        runChunk(state, "kernel = kernelTable()");
    }
    void TearDown() override
    {
        ZtLuaState_close(state);
        // Withdrawn so that the configuration does not stay in force for later tests in the same
        // process.
        KrConfiguration_setConfigurationCallbacks(nullptr);
    }

    // The chunk's first result, or its error, then what it printed.
    std::string printed(const std::string& code)
    {
        // Text still buffered from earlier would otherwise be written into the capture. The second
        // flush, after the chunk, pushes the chunk's own output out before the capture is read.
        std::fflush(stdout);
        ::testing::internal::CaptureStdout();
        const Outcome outcome = runChunk(state, code);
        std::fflush(stdout);
        return outcome.message + "|" + ::testing::internal::GetCapturedStdout();
    }

    UniversePtr universe = openUniverse();
    lua_State* state = nullptr;
};

}

TEST_F(KernelTable, HoldsItsFourFunctionsAndIsFreshUnlessTheRegistryHasOne)
{
    // The names are sorted because pairs has no fixed order. In "00false" each 0 says that the
    // function returned no value at all, not even nil, and "false" that a second call built
    // another table.
    EXPECT_EQ(runChunk(state, "local names = {} for name in pairs(kernel) do names[#names + 1] = name end\n"
                              "table.sort(names)\n"
                              "return table.concat(names, ' ') .. ' ' .. select('#', kernel.getResource('KrConfiguration'))\n"
                              "  .. select('#', kernel.getDebugQueue()) .. tostring(kernelTable() == kernel)")
                  .message,
        "getDebugQueue getResource logger newTransitQueue 00false");
    // Whatever the registry holds under "kernel" is handed back as it is, here even a string.
    EXPECT_EQ(runChunk(state, "debug.getregistry().kernel = 'registered' return kernelTable()").message, "registered");
}

TEST_F(KernelTable, LoggersPrintFromTheirConfiguredLevelUpward)
{
    // The level is "info", so trace, debug and tracef print nothing. Dot and colon calls give the
    // same line, a number is printed as text and a missing message as nil. The errorf call has an
    // argument that does not fit its format: it prints no line and raises no error, since the
    // chunk still reaches its return.
    EXPECT_EQ(printed("local log = kernel.logger('net')\n"
                      "log.trace('t') log.debug('d') log.info('i') log:warn('w') log.error(12) log.fatal()\n"
                      "log.tracef('%d', 1) log.infof('%s-%d', 'a', 2) log:errorf('%d', 'not a number') log.fatalf('%%')\n"
                      "return log.name"),
        "net|net[ info ] : i\nnet[ warn ] : w\nnet[ error ] : 12\nnet[ fatal ] : nil\nnet[ info ] : a-2\n"
        "net[ fatal ] : %\n");
    // Unknown levels, loggers and entries that are no tables log from "warn".
    for (const char* name : {"odd", "missing", "plain"})
        EXPECT_EQ(printed(std::string("local log = kernel.logger('") + name + "') log.info('no') log.warn('yes')"),
            std::string("|") + name + "[ warn ] : yes\n");
    // Nothing follows the bar: the missing name is raised as a Lua argument error and nothing is
    // printed.
    EXPECT_EQ(printed("kernel.logger()"), "t:1: bad argument #1 to 'logger' (string expected, got no value)|");
}
