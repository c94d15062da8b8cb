// The method of overlay sub views: drawing the children into a script's drawing context.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/LuaOverlaySubView.h"
#include "qellua/ui/MethodFrame.h"
#include "qellua/ui/VellamProxy.h"

namespace qellua::ui {

namespace {

// A context proxy that died with its draw call draws nothing.
int DispatchDrawToChildren(lua_State* L)
{
    return ControlMethod<LuaOverlaySubView>(L, [L](LuaOverlaySubView& overlay) {
        const vellam::VellamProxy* proxy = vellam::CheckVellamProxy(L, 2);
        if (proxy->context)
            overlay.DispatchDrawToChildren(*proxy->context);
        return 0;
    });
}

}

const luaL_Reg overlaySubViewMethods[] = {
    {"DispatchDrawToChildren", DispatchDrawToChildren},
    {nullptr, nullptr},
};

}
