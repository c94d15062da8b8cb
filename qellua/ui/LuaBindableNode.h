// A node's own script functions by operation name: the map the node's overrides and callbacks consult.
#pragma once

#include "qellua/ui/BoundFunction.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qellua::ui {

class LuaBindableNode {
public:
    LuaBindableNode() = default;
    // Releases the functions still bound, while callbacks are on.
    virtual ~LuaBindableNode();
    LuaBindableNode(const LuaBindableNode&) = delete;
    LuaBindableNode& operator=(const LuaBindableNode&) = delete;

    // Binds the function under the registry reference to the name on the main state of L, releasing the one bound
    // before; true.
    virtual bool BindOperation(lua_State* L, const std::string& name, int32_t reference);

    // The function bound under the name, or null.
    const BoundFunction* FindBinding(std::string_view name) const;

private:
    // Never more than one function per name.
    std::map<std::string, std::vector<BoundFunction>, std::less<>> bindings_;
};

}
