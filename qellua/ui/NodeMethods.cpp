// The node methods that start every wrapper class's chain.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/MethodFrame.h"

namespace qellua::ui {

namespace {

int Collect(lua_State* L)
{
    LuaControlWrapperBase** block = static_cast<LuaControlWrapperBase**>(lua_touserdata(L, 1));
    if (block) {
        delete *block;
        *block = nullptr;
    }
    return 0;
}

int Release(lua_State* L)
{
    return WrapperMethod(L, [](LuaControlWrapperBase& wrapper) {
        wrapper.ReleaseNode();
        return 0;
    });
}

int ControlWrapperIdentifier(lua_State*) { return 0; }

}

const luaL_Reg nodeMethods[] = {
    {"__gc", Collect},
    {"Release", Release},
    {"ControlWrapperIdentifier", ControlWrapperIdentifier},
    {nullptr, nullptr},
};

}
