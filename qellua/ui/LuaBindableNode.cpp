// The binding map of nodes with script functions of their own.
#include "qellua/ui/LuaBindableNode.h"

#include "qellua/ui/ScriptFunctions.h"

namespace qellua::ui {

// Maps operation names to the registry references of script functions and owns those references
// until they are replaced or the node goes. FindBinding returns a pointer into the map, to be used
// before the name is bound again.
LuaBindableNode::~LuaBindableNode()
{
    for (const auto& [name, functions] : bindings_) {
        for (const BoundFunction& function : functions)
            ReleaseReference(function.main, function.reference);
    }
}

bool LuaBindableNode::BindOperation(lua_State* L, const std::string& name, int32_t reference)
{
    std::vector<BoundFunction>& functions = bindings_[name];
    for (const BoundFunction& old : functions)
        ReleaseReference(old.main, old.reference);
    // Overwrites the entry whose reference was just released and keeps the list at one element.
    functions.assign(1, BoundFunction{lua_getmainstate(L), reference});
    return true;
}

const BoundFunction* LuaBindableNode::FindBinding(std::string_view name) const
{
    const auto entry = bindings_.find(name);
    // References below 1 count as unbound, which covers Lua's negative LUA_REFNIL and LUA_NOREF.
    if (entry == bindings_.end() || entry->second.empty() || entry->second.front().reference < 1)
        return nullptr;
    return &entry->second.front();
}

}
