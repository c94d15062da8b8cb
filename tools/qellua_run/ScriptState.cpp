// Opening the kernel and starting the bindings in the program's order.
#include "tools/qellua_run/ScriptState.h"

#include "tools/qellua_run/Desktop.h"
#include "tools/qellua_run/DriverTable.h"

#include "qellua/ConsoleCommand.h"
#include "qellua/LoggingModule.h"
#include "qellua/Qellua.h"
#include "qellua/testing/ExitAtOnce.h"
#include "qellua/ui/TestingSupportModule.h"

#include "platform/modulepath/ModulePath.h"
#include "toolkit/qelcore/console/Command.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace qellua_run {

namespace {

// Stands in for the program's own exception of an already reported script error: no text.
class ReportedScriptError : public std::exception {};

// As the program logs every script error, so that one raised where no script catches it (a timer, a draw, a
// panel's creator) is seen.
void ThrowHook(lua_State*, const char* message)
{
    std::fprintf(stderr, "qellua-run: script error: %s\n", message ? message : "(no message)");
    std::fflush(stderr);
    throw ReportedScriptError();
}

const char* const valueModules[] = {"vellam.PointF32", "vellam.RectF32", "vellam.ColorRGBA", "vellam.MatrixF32",
                                    "numeric.TransformMatrix", "qelui.MouseEvent", "qelui.KeyboardEvent",
                                    "qelui.Keyboard"};

// Modules come from the library's folder and the application's resources only: neither the current folder nor
// LUA_PATH or LUA_CPATH.
void SetSearchPaths(lua_State* L)
{
    const std::string folder = platform::modulePathOf(reinterpret_cast<const void*>(&qellua::InitLua)).parent_path().string();
    lua_getglobal(L, "package");
    lua_pushstring(L, "");
    lua_setfield(L, -2, "path");
    lua_pushstring(L, (folder + "/?.so").c_str());
    lua_setfield(L, -2, "cpath");
    lua_pop(L, 1);
}

int RequireValueModules(lua_State* L)
{
    for (const char* module : valueModules) {
        lua_getglobal(L, "require");
        lua_pushstring(L, module);
        lua_call(L, 1, 0);
    }
    return 0;
}

std::string Message(lua_State* L)
{
    const char* message = lua_tostring(L, -1);
    return message ? message : "(error object is not a string)";
}

}

bool ScriptState::Open(Desktop& desktop, std::string& error)
{
    KrInit();
    ZtExceptions_setThrowHook(ThrowHook);
    universe_ = ZtLuaUniverse_open(nullptr, "Main Universe");
    state_ = universe_ ? ZtLuaState_open(universe_) : nullptr;
    if (!state_) {
        error = "the scripting kernel did not start";
        return false;
    }
    lua_State* L = state_;
    const int top = lua_gettop(L);
    qellua::LoggingUtils::InitLua(L);
    lua_settop(L, top);
    qellua::InitLua(L);
    lua_settop(L, top);
    SetSearchPaths(L);
    qellua::testing::ReplaceOsExit(L);
    qellua::InitEmbeddedCodeLoader(L);
    qellua::console::ExecLuaConsoleCmd::SetLuaState(lua_getmainstate(L));
    qellua::console::ExecLuaConsoleCmd::Register();
    if (lua_cpcall(L, RequireValueModules, nullptr) != 0) {
        error = "value modules: " + Message(L);
        return false;
    }
    qellua::ui::LuaTestingSupport::InitLua(L);
    lua_settop(L, top);
    OpenDriverTable(L, desktop, windows_);
    return true;
}

ScriptState::~ScriptState()
{
    windows_.CloseAll();
    Desktop::DeliverPendingEvents();
    qelui::ui::UI_NodeManager::Get()->SetCallbacksEnabled(false);
    qelcore::console::CommandRegistry::Get().UnregisterCommand(qellua::console::ExecLuaConsoleCmd::kName);
    qellua::console::ExecLuaConsoleCmd::SetLuaState(nullptr);
    if (state_) {
        lua_gc(state_, LUA_GCCOLLECT, 0);
        ZtLuaState_close(state_);
    }
    if (universe_)
        ZtLuaUniverse_close(universe_);
}

}
