// telemetry-script: runs a script against a loaded capture, with the script libraries opened as the program opens them.
//   telemetry-script [--host] [--app] (CAPTURE | --no-capture) SCRIPT.lua [ARG]...
// --host gives the program's host services: its error hooks and manager, its reports (as log lines) and its
// General library, with the demangler running while the script runs.
// --app first runs the bootstrap stand-in: the program's managers, with the loaded runs added to them.
// Exit status: 0 when the script ends (os.exit(n) gives n); 1 on bad usage or a CAPTURE or SCRIPT
// that cannot be opened; 2 when loading CAPTURE made no run; 3 on a script error.
#include "tools/script/DriverLibrary.h"
#include "tools/script/GeneralStandIn.h"
#include "tools/script/HostServices.h"
#include "tools/script/ImageStandIn.h"
#include "tools/script/MainThreadQueue.h"
#include "tools/script/ResourceLoaderStandIn.h"

#include "app/scripting/AppScriptLibraries.h"

#include "kernel/Tessivar.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const usage = "usage: telemetry-script [--host] [--app] (CAPTURE | --no-capture) SCRIPT.lua [ARG]...";

enum Status { ended = 0, unusable = 1, noRun = 2, scriptFailed = 3 };

struct Invocation {
    bool host = false;
    bool app = false;
    std::optional<std::string> capture;
    std::string script;
    std::vector<std::string> arguments;
};

std::optional<Invocation> parse(int argc, char** argv)
{
    Invocation invocation;
    for (auto [option, set] : {std::pair{"--host", &invocation.host}, std::pair{"--app", &invocation.app}}) {
        if (argc > 1 && std::strcmp(argv[1], option) == 0) {
            *set = true;
            --argc;
            ++argv;
        }
    }
    if (argc < 3)
        return std::nullopt;
    if (std::strcmp(argv[1], "--no-capture") != 0) {
        if (argv[1][0] == '-')
            return std::nullopt;
        invocation.capture = argv[1];
    }
    invocation.script = argv[2];
    invocation.arguments.assign(argv + 3, argv + argc);
    return invocation;
}

int complain(const std::string& text, int status)
{
    std::fprintf(stderr, "telemetry-script: %s\n", text.c_str());
    return status;
}

int complainAbout(lua_State* L, int status)
{
    const char* message = lua_tostring(L, -1);
    return complain(message ? message : "(error object is not a string)", status);
}

std::optional<std::string> unreadable(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return "cannot open " + path + ": it is a folder";
    if (!std::ifstream(path, std::ios::binary))
        return "cannot open " + path + ": " + std::strerror(errno);
    return std::nullopt;
}

// The script stand-ins first, so that modules which need the bindings stay out of these runs, then
// the repository's scripts and the resource loader's stand-in; no native modules.
void setModulePaths(lua_State* L)
{
    lua_getglobal(L, "package");
    lua_pushstring(L, PROFILER_SCRIPTS "/tests/standins/?.lua;" PROFILER_SCRIPTS "/?.lua");
    lua_setfield(L, -2, "path");
    lua_pushstring(L, "");
    lua_setfield(L, -2, "cpath");
    lua_pop(L, 1);
    tools::appendResourceLoaderStandIn(L, PROFILER_SCRIPTS);
}

// The libraries in the order the program's start-up registers them.
bool openLibraries(lua_State* L, const std::shared_ptr<tools::MainThreadQueue>& mainThread, bool host)
{
    setModulePaths(L);
    pelisca::AppScriptHost libraries{mainThread, false, nullptr, false, tools::pushImageStandIn};
    if (!host)
        libraries.openGeneral = tools::openGeneralStandIn;
    pelisca::RegisterAppScriptLibraries(L, libraries);
    return tools::openDriverLibrary(L, *mainThread, TELEMETRY_SCRIPT_DRIVER);
}

// RUNS, the ids of the runs made (the loaders' -1 entries left out), RUN and METADATA.
int setLoadedRuns(lua_State* L)
{
    const int ids = lua_gettop(L) - 1;
    lua_newtable(L);
    int runs = 0;
    for (int i = 1; lua_istable(L, ids); ++i) {
        lua_rawgeti(L, ids, i);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        if (lua_tonumber(L, -1) >= 0)
            lua_rawseti(L, -2, ++runs);
        else
            lua_pop(L, 1);
    }
    lua_rawgeti(L, -1, 1);
    lua_setglobal(L, "RUN");
    lua_setglobal(L, "RUNS");
    lua_setglobal(L, "METADATA");
    lua_pop(L, 1);
    return runs;
}

int loadCapture(lua_State* L, const std::string& capture, tools::MainThreadQueue& mainThread)
{
    lua_getglobal(L, "Telemetry");
    lua_getfield(L, -1, "openTelemetryFile");
    lua_remove(L, -2);
    lua_pushstring(L, capture.c_str());
    if (lua_pcall(L, 1, 2, 0) != 0)
        return complainAbout(L, scriptFailed);
    tools::drainPump(mainThread);
    if (setLoadedRuns(L) == 0) {
        const std::string events = tools::eventsWithoutRun(L);
        return complain(capture + " made no run (" + (events.empty() ? "no event" : events) + ")", noRun);
    }
    return ended;
}

// arg, with the script at 0, and the arguments as the chunk's varargs.
int pushArguments(lua_State* L, const Invocation& invocation)
{
    const int count = int(invocation.arguments.size());
    luaL_checkstack(L, count + 2, "too many arguments");
    lua_createtable(L, count, 1);
    lua_pushstring(L, invocation.script.c_str());
    lua_rawseti(L, -2, 0);
    for (int i = 0; i < count; ++i) {
        lua_pushstring(L, invocation.arguments[size_t(i)].c_str());
        lua_rawseti(L, -2, i + 1);
    }
    lua_setglobal(L, "arg");
    for (const std::string& argument : invocation.arguments)
        lua_pushstring(L, argument.c_str());
    return count;
}

int run(lua_State* L, const Invocation& invocation, const std::shared_ptr<tools::MainThreadQueue>& mainThread)
{
    if (!openLibraries(L, mainThread, invocation.host))
        return complainAbout(L, unusable);
    if (invocation.app && luaL_dofile(L, TELEMETRY_SCRIPT_BOOTSTRAP) != 0)
        return complainAbout(L, unusable);
    switch (luaL_loadfile(L, invocation.script.c_str())) {
    case 0:
        break;
    case LUA_ERRFILE:
        return complainAbout(L, unusable);
    default:
        return complainAbout(L, scriptFailed);
    }
    if (invocation.capture)
        if (const int status = loadCapture(L, *invocation.capture, *mainThread))
            return status;
    const int count = pushArguments(L, invocation);
    const tools::DemanglerRun demangler(invocation.host);
    if (lua_pcall(L, count, 0, 0) != 0)
        return complainAbout(L, scriptFailed);
    return ended;
}

int runInUniverse(const Invocation& invocation)
{
    KrInit();
    if (invocation.host)
        tools::installHostErrorHandling();
    ZtLuaUniverse* universe = ZtLuaUniverse_open(nullptr, "Main Universe");
    lua_State* L = universe ? ZtLuaState_open(universe) : nullptr;
    if (!L) {
        if (universe)
            ZtLuaUniverse_close(universe);
        return complain("the scripting kernel did not start", unusable);
    }
    const auto mainThread = std::make_shared<tools::MainThreadQueue>();
    const int status = run(L, invocation, mainThread);
    pelisca::UnregisterAppScriptLibraries();
    ZtLuaState_close(L);
    ZtLuaUniverse_close(universe);
    return status;
}

}

int main(int argc, char** argv)
{
    const std::optional<Invocation> invocation = parse(argc, argv);
    if (!invocation) {
        std::fprintf(stderr, "%s\n", usage);
        return unusable;
    }
    if (invocation->capture)
        if (const std::optional<std::string> problem = unreadable(*invocation->capture))
            return complain(*problem, unusable);
    try {
        return runInUniverse(*invocation);
    } catch (const ZtLuaException& exception) {
        return complain(exception.message(), unusable);
    } catch (const std::exception& exception) {
        return complain(exception.what(), unusable);
    }
}
