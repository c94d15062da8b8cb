// What the host's tests share: a script state, the reports made, a captured console log and child processes.
#pragma once

#include "app/host/tests/RecordedReports.h"

#include "telemetry/capture/tests/support/CapturedConsoleLog.h"

#include "kernel/Tessivar.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace pelisca::testing {

using telemetry::testing::CapturedConsoleLog;

// A universe and a state in it, as the program opens them.
class ScriptState : public ::testing::Test {
protected:
    ScriptState()
    {
        universe_ = ZtLuaUniverse_open(nullptr, "Main Universe");
        L = universe_ ? ZtLuaState_open(universe_) : nullptr;
        if (!L)
            throw std::runtime_error("the script state did not open");
        luaL_openlibs(L);
    }
    ~ScriptState() override
    {
        ZtLuaState_close(L);
        ZtLuaUniverse_close(universe_);
    }

    // Runs the chunk, named "test", in protected mode: its status, and its first result or error as text.
    std::pair<int, std::string> run(const std::string& code)
    {
        const int top = lua_gettop(L);
        int status = luaL_loadbuffer(L, code.data(), code.size(), "=test");
        if (status == 0)
            status = lua_pcall(L, 0, 1, 0);
        const char* text = lua_tostring(L, -1);
        std::pair<int, std::string> outcome{status, text ? text : ""};
        lua_settop(L, top);
        return outcome;
    }

    lua_State* L = nullptr;

private:
    ZtLuaUniverse* universe_ = nullptr;
};

// How often the needle occurs in the text.
inline size_t occurrences(const std::string& text, const std::string& needle)
{
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

}
