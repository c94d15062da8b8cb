// Globals and search paths set before the bootstrap, the bootstrap's run and calls of host callbacks.
#include "app/core/ScriptStartup.h"

#include "qellua/ProjectFolders.h"

#include "toolkit/qelcore/filesupport/Dir.h"

#include "kernel/Tessivar.h"

#include <cstdlib>

namespace pelisca {

namespace {

// Prepares a Lua state for the scripts and calls into them. FindScriptFolders settles the folders,
// and the global setters and ScriptPath turn them into text ending in a slash, which the scripts
// can extend by plain joining. An empty testRoot stands for no test folder throughout.
std::string WithSlash(const std::filesystem::path& folder)
{
    std::string text = folder.string();
    if (text.empty() || text.back() != '/')
        text.push_back('/');
    return text;
}

// The error_code overloads make a missing or unreadable folder count as absent instead of
// throwing.
std::filesystem::path TestFolderIn(const std::filesystem::path& base)
{
    std::error_code error;
    const std::filesystem::path folder = base / "tavrelTests";
    return std::filesystem::is_directory(base, error) && std::filesystem::is_directory(folder, error) ? folder
                                                                                                       : std::filesystem::path();
}

std::filesystem::path FindTestRoot()
{
    // A folder named by the environment is taken as it stands, without a look at the disk.
    if (const char* root = std::getenv("PELISCA_TEST_ROOT"); root && *root)
        return root;
    const std::filesystem::path program = qelcore::filesupport::Dir::AppDir().Path();
    std::filesystem::path above = program;
    // From /a/b/c/d/e/f this arrives at /a; a shallower path stops at the root, whose parent is
    // itself.
    for (int level = 0; level < 5; ++level)
        above = above.parent_path();
    const std::filesystem::path found = TestFolderIn(above);
    return found.empty() ? TestFolderIn(program) : found;
}

void SetGlobalString(lua_State* L, const char* name, const std::string& value)
{
    lua_pushlstring(L, value.data(), value.size());
    lua_setglobal(L, name);
}

void SetGlobalBoolean(lua_State* L, const char* name, bool value)
{
    lua_pushboolean(L, value);
    lua_setglobal(L, name);
}

}

ScriptFolders FindScriptFolders(bool testRun)
{
    ScriptFolders folders;
    folders.projectRoot = qel::lua::utility::GetProjectBaseDir().Path();
    if (testRun)
        folders.testRoot = FindTestRoot();
    return folders;
}

void SetScriptGlobals(lua_State* L, const ScriptFolders& folders)
{
    SetGlobalString(L, "PROJECT_ROOT", WithSlash(folders.projectRoot));
    SetGlobalString(L, "PATH_SEPARATOR", "/");
    SetGlobalBoolean(L, "DEBUG_SUPPORT", false);
}

std::string ScriptPath(const ScriptFolders& folders)
{
    if (folders.testRoot.empty())
        return "";
    const std::string testRoot = WithSlash(folders.testRoot);
    // A test root of /t gives "/t/?;/t/?.lua".
    return testRoot + "?;" + testRoot + "?.lua";
}

void SetTestGlobals(lua_State* L, const ScriptFolders& folders, bool knownGoods, bool kvls)
{
    SetGlobalString(L, "TEST_ROOT", folders.testRoot.empty() ? std::string() : WithSlash(folders.testRoot));
    SetGlobalBoolean(L, "g_isUnitTestEnvironment", true);
    SetGlobalBoolean(L, "SHOULD_GENERATE_KNOWN_GOODS", knownGoods);
    SetGlobalBoolean(L, "SHOULD_GENERATE_KVLS", kvls);
}

void RunBootstrap(lua_State* L)
{
    const int top = lua_gettop(L);
    if (luaL_loadstring(L, "require 'bootstrap'") == 0)
        lua_pcall(L, 0, LUA_MULTRET, 0);
    // Drops whatever the load or the run left, results or error message, so the caller's stack is
    // unchanged.
    lua_settop(L, top);
}

bool CallGlobal(lua_State* L, const char* name, int arguments, int results)
{
    lua_getglobal(L, name);
    // Puts the function below its arguments: for two, the stack a, b, f becomes f, a, b by an
    // insert at -3.
    lua_insert(L, -1 - arguments);
    if (lua_pcall(L, arguments, results, 0) == 0)
        return true;
    // A failed call leaves one message, so nils fill the other places: with 3 results the caller
    // finds message, nil, nil and can pop the same number either way.
    for (int extra = 1; extra < results; ++extra)
        lua_pushnil(L);
    return false;
}

}
