// A script state with the run scripting libraries opened as the program opens them, runs made through the builder, and a recording FeedHandler.
#pragma once

#include "panels/VirtualizedTree.h"
#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/database/RunList.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/queries/FriendlyNameTranslatorImpl.h"
#include "telemetry/queries/QueryTrees.h"
#include "telemetry/queries/TelemetryModule.h"
#include "telemetry/queries/TelemetryRunGlue.h"

#include "kernel/Tessivar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace telemetry::testing {

// FeedHandler records what it is told in Recorded; names translate to themselves, upper-cased.
constexpr const char* recordingFeedHandler = R"(
    Recorded = {newRuns = {}, events = {}, translated = {}}
    FeedHandler = {
      notifyNewRun = function(id, monitor, standby, type)
        table.insert(Recorded.newRuns, {id = id, monitor = monitor, standby = standby, type = type})
      end,
      notifyTelemetryListeners = function(run, name, value)
        table.insert(Recorded.events, {run = run, name = name, value = value})
      end,
      functionNameToString = function(name, isScript)
        table.insert(Recorded.translated, name)
        return name:upper(), "pkg", nil, name, "top", nil
      end,
      valueMetricToString = function(node) return node.functionName .. "=" .. tostring(node.value) end,
    }
)";

class ScriptLibraries : public ::testing::Test {
protected:
    struct Outcome {
        int status;
        std::vector<std::string> results;  // tostring of each result, or the error message
    };

    ScriptLibraries()
    {
        universe_ = ZtLuaUniverse_open(nullptr, "Main Universe");
        L = universe_ ? ZtLuaState_open(universe_) : nullptr;
        if (!L)
            throw std::runtime_error("the script state did not open");
        openTelemetryModule(L);
        openTelemetryRunLibrary(L);
        registerQueryTreeType(L);
        lua_pop(L, 1);
        setFriendlyNameScriptState(L);
        expectResults(recordingFeedHandler, {});
    }

    ~ScriptLibraries() override
    {
        drainMainThreadPump();
        clearFriendlyNameScriptState();
        closeTelemetryModule();
        ZtLuaState_close(L);
        ZtLuaUniverse_close(universe_);
        RunListGuard guard(true);
        guard.list().closeAllRuns();
    }

    // Runs the chunk in protected mode; the stack is left as it was.
    Outcome run(const std::string& code)
    {
        const int top = lua_gettop(L);
        int status = luaL_loadbuffer(L, code.data(), code.size(), "=test");
        if (status == 0)
            status = lua_pcall(L, 0, LUA_MULTRET, 0);
        Outcome outcome{status, {}};
        for (int i = top + 1; i <= lua_gettop(L); ++i) {
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, i);
            lua_call(L, 1, 1);
            outcome.results.emplace_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_settop(L, top);
        return outcome;
    }

    void expectResults(const std::string& code, const std::vector<std::string>& results)
    {
        const Outcome outcome = run(code);
        EXPECT_EQ(outcome.status, 0) << code << (outcome.results.empty() ? "" : "\n" + outcome.results[0]);
        if (outcome.status == 0) {
            EXPECT_EQ(outcome.results, results) << code;
        }
    }

    // The error message of a chunk that must fail.
    std::string errorOf(const std::string& code)
    {
        const Outcome outcome = run(code);
        EXPECT_NE(outcome.status, 0) << code;
        return outcome.status == 0 || outcome.results.empty() ? std::string() : outcome.results[0];
    }

    // A new run of the process list fed by `feed` through a builder that is flushed when asked and
    // then let go.
    static uint32_t addRun(const std::function<void(TelemetryDataBaseBuilder&, TelemetryDataBase&)>& feed,
                           bool flush = true)
    {
        uint32_t id;
        {
            RunListGuard guard(true);
            id = guard.list().addRun();
        }
        RunGuard guard(id, true);
        TelemetryDataBase& database = *guard.run()->database;
        TelemetryDataBaseBuilder builder(database, false);
        feed(builder, database);
        if (flush)
            builder.flushPending();
        return id;
    }

    static void closeRun(uint32_t id)
    {
        RunListGuard guard(true);
        guard.list().closeRun(id);
    }

    static std::string idText(uint32_t id) { return std::to_string(id); }

    // A file of the test's own under TMPDIR.
    template <typename Bytes>
    static std::string writeFile(const std::string& name, const Bytes& bytes)
    {
        const std::filesystem::path path = std::filesystem::path(std::getenv("TMPDIR")) / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    std::streamsize(bytes.size()));
        return path.string();
    }

    lua_State* L = nullptr;

private:
    ZtLuaUniverse* universe_ = nullptr;
};

// Feeding helpers: names interned into the run's pool, frames as ".qvx.frame" markers.
struct Feed {
    TelemetryDataBaseBuilder& builder;
    TelemetryDataBase& database;

    uint32_t id(std::string_view text) { return internString(database.strings, text); }
    void frame(uint64_t delta) { builder.addTime(id(".qvx.frame"), delta); }
    void span(std::string_view name, uint64_t span, uint64_t delta) { builder.addSpan(id(name), span, delta); }
};

}
