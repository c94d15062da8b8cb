// Script command attachments and the module that attaches them to the application.
#include "qellua/workspace/LuaCmdAttachment.h"

#include "qellua/ui/BoundFunction.h"
#include "qellua/ui/ScriptFunctions.h"
#include "qellua/workspace/CommandResults.h"

#include "toolkit/kirn/app/App.h"

namespace qel::lua::uisupport {

namespace {

// The object, its method and the command id: what a dispatch pushes.
constexpr int kStackRoom = 4;

// Acts on exactly one argument and does nothing without an application. With both present, an
// argument that is not a table raises a Lua error.
int RegisterCmdAttachment(lua_State* L)
{
    kirn::app::App* application = kirn::app::App::GetApp();
    if (lua_gettop(L) == 1 && application)
        InstallCmdAttachment(L, 1, application);
    return 0;
}

const luaL_Reg functions[] = {
    {"registerCmdAttachment", RegisterCmdAttachment},
    {nullptr, nullptr},
};

}

LuaCmdAttachment::LuaCmdAttachment(int32_t tableRef, lua_State* L) : tableRef_(tableRef), state_(lua_getmainstate(L)) {}

LuaCmdAttachment::~LuaCmdAttachment()
{
    if (state_)
        qellua::ui::ReleaseReference(state_, tableRef_);
}

// Serves both kinds of request: with outs it asks whether the command is enabled, without them it
// carries the command out. False means the script did not handle the command.
bool LuaCmdAttachment::UnifiedDispatch(int32_t commandId, EnableOuts* outs)
{
    if (!ObjectIsTable())
        return false;
    bool handled = false;
    // The reference names the object, not a function, so the method is fetched while the arguments
    // are pushed.
    qellua::ui::CallBoundFunctionFor(
        {state_, tableRef_}, kStackRoom, 1,
        [&](lua_State* L) {
            // The object took the function's place: it becomes self, below its method.
            lua_getfield(L, -1, outs ? "doCmdEnable" : "doCmdHandle");
            // The stack goes from object, method to method, object; with the id on top, the call
            // has two arguments, self and the command id.
            lua_insert(L, -2);
            lua_pushinteger(L, commandId);
            return 2;
        },
        [&](lua_State* L, bool succeeded) {
            // A failed call has no result to read: the command stays unhandled and the outs keep
            // their values.
            if (!succeeded)
                return;
            handled = outs ? qellua::workspace::ReadEnableResult(L, -1, *outs->enabled, *outs->checked,
                                                                 *outs->displayText)
                           : qellua::workspace::ReadHandledField(L, -1);
        });
    return handled;
}

// Pushes the referenced value just long enough to look at its type, and pops it again, so the
// stack is unchanged.
bool LuaCmdAttachment::ObjectIsTable() const
{
    if (!qellua::ui::CanCall({state_, tableRef_}, 1))
        return false;
    lua_rawgeti(state_, LUA_REGISTRYINDEX, tableRef_);
    const bool table = lua_type(state_, -1) == LUA_TTABLE;
    lua_pop(state_, 1);
    return table;
}

int LuaCmdAttachment::InitLua(lua_State* L)
{
    luaL_register(L, "qelCmdAttachment", functions);
    return 1;
}

void InstallCmdAttachment(lua_State* L, int index, kirn::uisupport::CommandHandler* handler)
{
    // Raises a Lua error for anything but a table, before a reference or an attachment exists that
    // could leak.
    luaL_checktype(L, index, LUA_TTABLE);
    // The reference is taken from the top of the stack, while the table may lie lower, so a copy
    // goes on top.
    lua_pushvalue(L, index);
    handler->AddAttachment(new LuaCmdAttachment(qellua::ui::ReferenceTop(L), L));
}

}

// Lua's require derives this name from "qellua.qelCmdAttachment" by turning the dot into an
// underscore; it needs C linkage to be found by that name.
extern "C" int luaopen_qellua_qelCmdAttachment(lua_State* L) { return qel::lua::uisupport::LuaCmdAttachment::InitLua(L); }
