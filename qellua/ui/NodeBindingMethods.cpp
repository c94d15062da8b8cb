// The node methods that bind script functions to the node's events.
#include "qellua/ui/MethodTables.h"

namespace qellua::ui {

const luaL_Reg nodeBindingMethods[] = {
    {nullptr, nullptr},
};

}
