// The sub-view methods, after the node methods in the chains of view-like controls.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/MethodFrame.h"
#include "qellua/ui/VellamProxy.h"

#include "toolkit/qelui/ui/UI_SubView.h"

namespace qellua::ui {

namespace {

using qelui::ui::UI_SubView;

int GetLayoutsChildren(lua_State* L)
{
    return ControlMethod<UI_SubView>(L, [L](UI_SubView& view) {
        lua_pushboolean(L, view.UI_GetLayoutsChildren());
        return 1;
    });
}

int SetLayoutsChildren(lua_State* L)
{
    return ControlMethod<UI_SubView>(L, [L](UI_SubView& view) {
        view.UI_SetLayoutsChildren(OptBoolean(L, 2, true));
        return 0;
    });
}

int GetLayoutBinding(lua_State* L)
{
    return ControlMethod<UI_SubView>(L, [L](UI_SubView& view) {
        lua_pushnumber(L, view.UI_GetLayoutBinding());
        return 1;
    });
}

// The low 8 bits of the number are the binding flags.
int SetLayoutBinding(lua_State* L)
{
    return ControlMethod<UI_SubView>(L, [L](UI_SubView& view) {
        view.UI_SetLayoutBinding(static_cast<uint8_t>(CheckInteger32(L, 2) & 0xFF));
        return 0;
    });
}

// Draws the child into the script's drawing context; the method's own node takes no part.
int DispatchDrawToChild(lua_State* L)
{
    return ControlMethod<UI_SubView>(L, [L](UI_SubView&) {
        LuaControlWrapperBase* child = GetControlUserData(L, 2);
        const qelui::ui::UI_NodeP childNode = child ? child->GetNode() : qelui::ui::UI_NodeP();
        const vellam::VellamProxy* proxy = vellam::CheckVellamProxy(L, 3);
        if (childNode && proxy->context)
            qelui::ui::UI_Node::UI_DispatchDrawToChild(childNode.get(), *proxy->context);
        return 0;
    });
}

}

const luaL_Reg subViewMethods[] = {
    {"GetLayoutsChildren", GetLayoutsChildren},
    {"SetLayoutsChildren", SetLayoutsChildren},
    {"GetLayoutBinding", GetLayoutBinding},
    {"SetLayoutBinding", SetLayoutBinding},
    {"UI_DispatchDrawToChild", DispatchDrawToChild},
    {nullptr, nullptr},
};

}
