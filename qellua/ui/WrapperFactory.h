// The wrapper factory: the one way a toolkit node becomes a script value, as the userdata of its most specific
// wrapper class.
#pragma once

#include "qellua/ui/WrapperClasses.h"

namespace qellua::ui {

// Non-empty node: pushes a new control userdata and returns its wrapper. Empty node: pushes nothing, null.
LuaControlWrapperBase* LuaControlWrapperFactory(const qelui::ui::UI_NodeP& node, lua_State* L);

// The wrapper class of the node's dynamic type, remembered per type.
WrapperClass WrapperClassOf(const qelui::ui::UI_Node& node);
// The same found by the ordered casts alone: the first listed toolkit class the node is an instance of, every
// class before its bases; the node wrapper when none matches.
WrapperClass MatchWrapperClass(const qelui::ui::UI_Node& node);

}
