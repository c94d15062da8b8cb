// The node methods that bind script functions to the node's events.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/MethodFrame.h"
#include "qellua/ui/QelBinder.h"
#include "qellua/ui/ScriptFunctions.h"

#include <string>

namespace qellua::ui {

namespace {

// BindQelOperation(name, function): true when bound.
int BindQelOperation(lua_State* L)
{
    return NodeMethod(L, [L](qelui::ui::UI_Node& node) {
        size_t length = 0;
        const char* name = luaL_checklstring(L, 2, &length);
        luaL_checktype(L, 3, LUA_TFUNCTION);
        const std::string operation(name, length);
        const int32_t reference = ReferenceTop(L);
        const bool bound = GetOrCreateQelBinder(L, &node, operation, reference);
        if (!bound)
            ReleaseReference(lua_getmainstate(L), reference);
        lua_pushboolean(L, bound ? 1 : 0);
        return 1;
    });
}

// UnbindQelOperations(): releases every function bound to the node's operations. No results.
int UnbindQelOperations(lua_State* L)
{
    return NodeMethod(L, [](qelui::ui::UI_Node& node) {
        qellua::ui::UnbindQelOperations(node);
        return 0;
    });
}

}

const luaL_Reg nodeBindingMethods[] = {
    {"BindQelOperation", BindQelOperation},
    {"UnbindQelOperations", UnbindQelOperations},
    {nullptr, nullptr},
};

}
