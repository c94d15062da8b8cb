// The sub-view methods, after the node methods in the chains of view-like controls.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/MethodFrame.h"

namespace qellua::ui {

const luaL_Reg subViewMethods[] = {
    {nullptr, nullptr},
};

}
