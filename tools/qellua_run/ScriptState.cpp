// Opening the kernel and starting the bindings in the program's order.
#include "tools/qellua_run/ScriptState.h"

#include "tools/qellua_run/Desktop.h"
#include "tools/qellua_run/DriverTable.h"

#include "qellua/ConsoleCommand.h"
#include "qellua/testing/ExitAtOnce.h"
#include "qellua/ui/TestingSupportModule.h"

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
    // Modules come from the bindings library's folder and the application's resources only: neither the current
    // folder nor LUA_PATH or LUA_CPATH.
    opened_ = qellua::OpenScriptState({"", qellua::testing::ReplaceOsExit});
    lua_State* L = opened_.L;
    if (!L) {
        error = "the scripting kernel did not start";
        return false;
    }
    const int top = lua_gettop(L);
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
    if (opened_.L)
        lua_gc(opened_.L, LUA_GCCOLLECT, 0);
    qellua::CloseScriptState(opened_);
}

}
