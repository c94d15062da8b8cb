// The General stand-in: a monotonic millisecond clock, the runtime's configuration file under HOME (the profiler's
// own copy in the configuration folder), the program's making of private files and its log, on standard error.
#include "tools/script/GeneralStandIn.h"

#include "app/host/ConfigFilePaths.h"
#include "platform/folders/UserFolders.h"

#include "kernel/Tessivar.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tools {

namespace {

std::chrono::steady_clock::time_point openedAt;

int currentTimeMillis(lua_State* L)
{
    const auto elapsed = std::chrono::steady_clock::now() - openedAt;
    lua_pushnumber(L, lua_Number(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
    return 1;
}

// XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path configurationFolder()
{
    const char* named = std::getenv("XDG_CONFIG_HOME");
    return named && *named ? std::filesystem::path(named) : platform::userHomeFolder() / ".config";
}

// With the flag the runtime's file in the home folder, else the profiler's own copy, where the program keeps it.
int getTelemetryConfigFilePaths(lua_State* L)
{
    const bool runtimes = lua_toboolean(L, 1) != 0;
    lua_createtable(L, 1, 0);
    lua_pushstring(L, ((runtimes ? platform::userHomeFolder() : configurationFolder() / "Pelisca") / ".telemetry.cfg").c_str());
    lua_rawseti(L, -2, 1);
    return 1;
}

// The console log's line, written to standard error.
int logLine(lua_State* L)
{
    std::fprintf(stderr, "%s\n", luaL_checkstring(L, 1));
    return 0;
}

const luaL_Reg functions[] = {
    {"currentTimeMillis", currentTimeMillis},
    {"log", logLine},
    {"getTelemetryConfigFilePaths", getTelemetryConfigFilePaths},
    {"makeFilePrivate", pelisca::MakeFilePrivateFunction},
    {nullptr, nullptr},
};

}

void openGeneralStandIn(lua_State* L)
{
    luaL_register(L, "General", functions);
    lua_pop(L, 1);
    openedAt = std::chrono::steady_clock::now();
}

}
