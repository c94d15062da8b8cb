// The methods of every control view: enabling, the unknown value and focus drawing.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/MethodFrame.h"

namespace qellua::ui {

const luaL_Reg controlViewMethods[] = {
    {nullptr, nullptr},
};

}
