// A toolkit node class made scriptable: the node with a binding map of its own.
#pragma once

#include "qellua/ui/LuaBindableNode.h"

#include <utility>

namespace qellua::ui {

// The node's events reach its scripts through the node's event binder, so the node's own drawing, mouse and size
// handling stay the toolkit's.
template <typename Node>
class LuaQelNode : public Node, public LuaBindableNode {
public:
    template <typename... Arguments>
    explicit LuaQelNode(Arguments&&... arguments) : Node(std::forward<Arguments>(arguments)...)
    {
    }
};

}
