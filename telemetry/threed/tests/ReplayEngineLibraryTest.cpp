// The library in this process, where the test steers the replay thread: the newest of several waiting results, and
// the head of a command list that stands for state collapsed in 3D standby.
#include "telemetry/threed/ReplayEngineLibrary.h"
#include "telemetry/threed/ReplayTestHooks.h"
#include "telemetry/threed/tests/support/EngineRuns.h"

#include "kernel/Tessivar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <string>

namespace telemetry::testing {
namespace {

// The image of a result, as a table of its size.
int sizeTable(lua_State* L, const uint8_t*, int32_t width, int32_t height, int64_t, std::shared_ptr<const void>)
{
    lua_createtable(L, 0, 2);
    lua_pushinteger(L, width);
    lua_setfield(L, -2, "width");
    lua_pushinteger(L, height);
    lua_setfield(L, -2, "height");
    return 1;
}

class EngineLibrary : public ::testing::Test {
protected:
    EngineLibrary()
    {
        static const bool started = (KrInit(), true);
        (void)started;
        universe_ = ZtLuaUniverse_open(nullptr, "Main Universe");
        L = ZtLuaState_open(universe_);
        luaL_openlibs(L);
        registerQuelt3DReplayEngine(L, sizeTable);
        run = addRun(processRunList());
        lua_pushnumber(L, run);
        lua_setglobal(L, "RUN");
    }

    ~EngineLibrary() override
    {
        ZtLuaState_close(L);
        ZtLuaUniverse_close(universe_);
        setReplayCommandHook(nullptr);
        shutdownReplayThreads();
        RunListGuard guard(true);
        guard.list().closeRun(run);
    }

    // The chunk's results as text, or its error.
    std::string evaluate(const std::string& chunk)
    {
        const int top = lua_gettop(L);
        std::string text;
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0)
            text = std::string("error: ") + lua_tostring(L, -1);
        else
            for (int i = top + 1; i <= lua_gettop(L); ++i)
                text += std::string(i > top + 1 ? " " : "") + (lua_isnil(L, i) ? "nil" : lua_tostring(L, i));
        lua_settop(L, top);
        return text;
    }

    lua_State* L = nullptr;
    uint32_t run = 0;

private:
    ZtLuaUniverse* universe_ = nullptr;
};

TEST_F(EngineLibrary, CommandListsCountTheirHeadCollapsedInStandby)
{
    ReplayLog log;
    std::vector<Command3D*> commands;
    for (int i = 0; i < 200; ++i)
        commands.push_back(new LoggedCommand(CommandType::Cmd_Context3D_setCulling, log));
    appendCommands(processRunList(), run, commands);
    {
        RunGuard guard(run, true);
        guard.run()->database->standbyExitCommandCount = 120;
    }
    EXPECT_EQ(evaluate("engine = Quelt3DReplayEngine:new(RUN, 17, 0, false)"), "");
    const std::string count = "local list, head = engine:getCommandsInRange(%s) return #list, head";
    const auto counts = [&](const std::string& range) {
        std::string chunk = count;
        return evaluate(chunk.replace(chunk.find("%s"), 2, range + ", false"));
    };
    EXPECT_EQ(counts("100, 130"), "31 20");
    EXPECT_EQ(counts("150, 160"), "11 0");
    EXPECT_EQ(counts("0, 5"), "5 119");
}

// Requests 20, 30 and 39, then 41, whose first command (40) stalls until the test has taken the results waiting.
TEST_F(EngineLibrary, TakingResultsGivesTheNewestAndDropsTheOlder)
{
    CaptureWriter capture = quadScene(12);
    RunFeed(processRunList(), run).feed(capture.bytes());
    std::mutex mutex;
    std::condition_variable changed;
    bool stalled = false, released = false;
    setReplayCommandHook([&](uint32_t, uint32_t index) {
        if (index != 40)
            return;
        std::unique_lock lock(mutex);
        stalled = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    });
    EXPECT_EQ(evaluate("engine = Quelt3DReplayEngine:new(RUN, 17, 0, false) "
                       "for _, command in ipairs({20, 30, 39, 41}) do engine:addSeekRequest(command) end"),
              "");
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(1), [&] { return stalled; }));
    }
    EXPECT_EQ(evaluate("local command, image, target = engine:getNextSeekResult() "
                       "return command, image.image.width, target, engine:getNextSeekResult()"),
              "39 32 0 nil");
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    // The hook's state lives on this stack: the replay thread must be past it before the test ends.
    EXPECT_TRUE(eventually([&] { return evaluate("return (engine:getNextSeekResult())") == "41"; }));
}

}
}
