// The application object started in this process: what the console's "execLua" reaches once the bootstrap ran.
#include "app/core/App.h"
#include "app/core/CommandLine.h"
#include "app/core/Startup.h"

#include "toolkit/qelworkspace/sharedui/ConsolePanel.h"

#include "kernel/Tessivar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Starts the application object in the test's own process, has it carry out the console command,
// and types an execLua line into the console panel. The chunk leaves its finding in a Lua global,
// which is then read back from the application's state, so a console that ran its chunks in some
// other state would fail.
constexpr int32_t kCommandConsole = 35006;

TEST(App, ConsoleChunksRunInTheStateTheBootstrapFilled)
{
    const std::filesystem::path temp = std::getenv("TMPDIR");
    ::setenv("PELISCA_TEST_ROOT", PROFILER_FIXTURES "/harness", 1);
    ::setenv("HARNESS_OUT", (temp / "notes").c_str(), 1);
    boost::program_options::variables_map options;
    ASSERT_TRUE(pelisca::ParseCommandlineArgs({"--unittests"}, options));
    pelisca::App app;
    ASSERT_TRUE(pelisca::AppStartup(app, options, temp.string()));
    ASSERT_TRUE(app.HandleCommand(kCommandConsole));
    qelworkspace::sharedui::ConsolePanel* console = qelworkspace::sharedui::ConsolePanel::GetInstance();
    ASSERT_NE(console, nullptr);
    console->ExecuteCommandLine(u"execLua seenFromConsole = PeliscaApp.idleListeners ~= nil and UnitTest ~= nil");
    lua_State* L = app.State();
    lua_getglobal(L, "seenFromConsole");
    // A global that was never set reads as nil and counts as false, so a chunk that did not run at
    // all fails here too.
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
    app.Terminate();
}

}
