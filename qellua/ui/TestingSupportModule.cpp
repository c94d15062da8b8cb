// Value changes and interactive change steps sent to a control as though the user made them.
#include "qellua/ui/TestingSupportModule.h"

#include "qellua/ui/MethodFrame.h"

#include "toolkit/qelui/controls/UI_ControlView.h"

namespace qellua::ui::LuaTestingSupport {

namespace {

using qelui::controls::UI_ControlView;
using qelui::controls::UI_InteractiveControlView;
using qelui::controls::UI_TestingSupport;

// Lets scripts drive a control through the steps of a user's change: either a single value change
// message, or an interactive change made of begin, continue and finish. Each step is a separate
// script call, so keeping them in that order is up to the script. The functions return nothing to
// it and are published as one table by InitLua.
int SendControlValueChangeMessage(lua_State* L)
{
    return ControlMethod<UI_ControlView>(L, [](UI_ControlView& control) {
        UI_TestingSupport::SendControlValueChangeMessage(&control);
        return 0;
    });
}

int SimulateBeginInteractiveChange(lua_State* L)
{
    return ControlMethod<UI_InteractiveControlView>(L, [](UI_InteractiveControlView& control) {
        control.BeginInteractiveChange();
        return 0;
    });
}

// The value's low byte is the toolkit's flags.
int SimulateContinueInteractiveChange(lua_State* L)
{
    return ControlMethod<UI_InteractiveControlView>(L, [L](UI_InteractiveControlView& control) {
        // Only the low eight bits survive: 256 becomes 0, 257 becomes 1 and -1 becomes 255.
        const auto flags = static_cast<uint8_t>(CheckInteger32(L, 2) & 0xFF);
        UI_TestingSupport::SimulateContinueInteractiveChange(&control, flags);
        return 0;
    });
}

int SimulateFinishInteractiveChange(lua_State* L)
{
    return ControlMethod<UI_InteractiveControlView>(L, [](UI_InteractiveControlView& control) {
        control.FinishInteractiveChange();
        return 0;
    });
}

// The names are the keys scripts see in the module table, and the null pair ends the list.
const luaL_Reg functions[] = {
    {"SendControlValueChangeMessage", SendControlValueChangeMessage},
    {"SimulateBeginInteractiveChange", SimulateBeginInteractiveChange},
    {"SimulateContinueInteractiveChange", SimulateContinueInteractiveChange},
    {"SimulateFinishInteractiveChange", SimulateFinishInteractiveChange},
    {nullptr, nullptr},
};

}

int InitLua(lua_State* L)
{
    // A table already loaded under this name is reused, so a second call refills it rather than
    // replacing it.
    luaL_register(L, "luaTestingSupport", functions);
    return 1;
}

}
