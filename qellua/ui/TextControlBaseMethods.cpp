// The methods of the text part of controls: label text, font size and alignment.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/MethodFrame.h"

namespace qellua::ui {

const luaL_Reg textControlBaseMethods[] = {
    {nullptr, nullptr},
};

}
