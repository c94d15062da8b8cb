// The script state's preparation before the bootstrap runs, and the calls into the scripts' host callbacks.
#pragma once

#include <filesystem>
#include <string>

struct lua_State;

namespace pelisca {

struct ScriptFolders {
    // PROJECT_ROOT, ending in "/".
    std::filesystem::path projectRoot;
    // TEST_ROOT of a test run; empty when there is none.
    std::filesystem::path testRoot;
};

// The folders of this program: the resources folder and, in a test run, $PELISCA_TEST_ROOT, else "tavrelTests" five
// folders above the program's folder, else in it.
ScriptFolders FindScriptFolders(bool testRun);

// PROJECT_ROOT, PATH_SEPARATOR "/" and DEBUG_SUPPORT false.
void SetScriptGlobals(lua_State* L, const ScriptFolders& folders);
// package.path: the test folder's entries only ("" without a test folder).
std::string ScriptPath(const ScriptFolders& folders);
// For a test run: TEST_ROOT ("" without a test folder), g_isUnitTestEnvironment and the two generation switches.
void SetTestGlobals(lua_State* L, const ScriptFolders& folders, bool knownGoods, bool kvls);

// Runs "require 'bootstrap'" in protected mode; its errors were reported by the kernel's hooks.
void RunBootstrap(lua_State* L);

// Calls the global with no argument in protected mode; false when it failed (reported already). The results stay
// on the stack (the error message in place of the first on failure).
bool CallGlobal(lua_State* L, const char* name, int arguments, int results);

}
