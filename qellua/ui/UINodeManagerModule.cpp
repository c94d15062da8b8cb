// The module "qellua.UINodeManager": the node manager's input capture and mouse-filter switches.
#include "qellua/ui/ControlUserData.h"
#include "qellua/ui/DrawingModuleTable.h"
#include "qellua/ui/InputCaptureModule.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"

namespace qellua::ui {

namespace {

// Needs Get to return a manager, since the pointer is dereferenced without a test.
qelui::ui::UI_NodeManager& Manager() { return *qelui::ui::UI_NodeManager::Get(); }

// The node of the control at index; empty for a released control.
qelui::ui::UI_NodeP ControlNode(lua_State* L, int index)
{
    LuaControlWrapperBase* wrapper = GetControlUserData(L, index);
    return wrapper ? wrapper->GetNode() : nullptr;
}

int BeginInputCapture(lua_State* L)
{
    // Copied out of the proxy, so the call works on its own handle. An empty one leaves the
    // manager untouched.
    const LuaInputCaptureP capture = *CheckInputCaptureProxy(L, 1);
    if (capture)
        Manager().BeginInputCapture(capture);
    return 0;
}

int EndInputCapture(lua_State* L)
{
    // By Lua's rules a missing argument, nil and false all give false, while any other value, even
    // 0, gives true.
    Manager().EndInputCapture(lua_toboolean(L, 1) != 0);
    return 0;
}

int HasInputCapture(lua_State* L)
{
    lua_pushboolean(L, Manager().HasInputCapture());
    return 1;
}

int AddMouseEventFilterNode(lua_State* L)
{
    // The manager receives a bare pointer and the temporary handle ends with this statement, so
    // this binding does not itself keep the node alive.
    Manager().AddMouseEventFilterNode(ControlNode(L, 1).get());
    return 0;
}

int RemoveMouseEventFilterNode(lua_State* L)
{
    // For a released control there is no node to look up, and the call does nothing.
    const qelui::ui::UI_NodeP node = ControlNode(L, 1);
    if (node)
        Manager().RemoveMouseEventFilterNode(node.get());
    return 0;
}

const luaL_Reg functions[] = {
    {"BeginInputCapture", BeginInputCapture},
    {"EndInputCapture", EndInputCapture},
    {"HasInputCapture", HasInputCapture},
    {"AddMouseEventFilterNode", AddMouseEventFilterNode},
    {"RemoveMouseEventFilterNode", RemoveMouseEventFilterNode},
    {nullptr, nullptr},
};

}

}

// Lua's loader turns the dot of the module name into an underscore and looks for this exact
// symbol, so the name and the C linkage must both stay.
extern "C" int luaopen_qellua_UINodeManager(lua_State* L)
{
    return qellua::vellam::OpenModuleTable(L, "UINodeManager", qellua::ui::functions);
}
