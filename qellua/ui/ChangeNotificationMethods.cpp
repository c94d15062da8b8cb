// The methods that register script functions for a control's change notifications, and the text edit's.
#include "qellua/ui/MethodTables.h"

namespace qellua::ui {

const luaL_Reg controlViewNotificationMethods[] = {
    {nullptr, nullptr},
};

const luaL_Reg interactiveControlViewMethods[] = {
    {nullptr, nullptr},
};

const luaL_Reg textEditMethods[] = {
    {nullptr, nullptr},
};

}
