// The one sequence that opens a script state over the bindings.
#include "qellua/ScriptState.h"

#include "qellua/LoggingModule.h"
#include "qellua/Qellua.h"

#include "platform/modulepath/ModulePath.h"

#include <filesystem>

namespace qellua {

namespace {

// Sets one field of the global package table. The value goes in with its length, and the final pop
// leaves the stack at its former height.
void SetPackageField(lua_State* L, const char* field, const std::string& value)
{
    lua_getglobal(L, "package");
    lua_pushlstring(L, value.data(), value.size());
    lua_setfield(L, -2, field);
    lua_pop(L, 1);
}

// The folder of the loaded bindings library, where require finds its native modules.
std::string NativeModulePath()
{
    // With an error code passed, a path that cannot be resolved raises no exception.
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::weakly_canonical(platform::modulePathOf(reinterpret_cast<const void*>(&InitLua)).parent_path(), error);
    // When require searches, it replaces the question mark with the module name, each dot turned
    // into a directory separator.
    return folder.string() + "/?.so";
}

}

ScriptState OpenScriptState(const ScriptStateSetup& setup)
{
    ScriptState opened;
    opened.universe = ZtLuaUniverse_open(nullptr, "Main Universe");
    opened.L = opened.universe ? ZtLuaState_open(opened.universe) : nullptr;
    lua_State* L = opened.L;
    // L can be null while the universe is open, so a failed result still belongs in
    // CloseScriptState.
    if (!L)
        return opened;
    const int top = lua_gettop(L);
    LoggingUtils::InitLua(L);
    lua_settop(L, top);
    InitLua(L);
    lua_settop(L, top);
    if (setup.registerHostLibraries)
        setup.registerHostLibraries(L);
    lua_settop(L, top);
    SetPackageField(L, "path", setup.scriptPath);
    SetPackageField(L, "cpath", NativeModulePath());
    // Comes after cpath is set, because the loader needs the library's folder there.
    InitEmbeddedCodeLoader(L);
    return opened;
}

void CloseScriptState(ScriptState& state)
{
    // The state lives in the universe, so it closes first.
    if (state.L)
        ZtLuaState_close(state.L);
    if (state.universe)
        ZtLuaUniverse_close(state.universe);
    state = {};
}

}
