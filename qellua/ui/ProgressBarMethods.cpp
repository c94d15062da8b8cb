// The methods of progress bars: the amount and the total.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/MethodFrame.h"

#include "toolkit/qelui/controls/UI_ProgressBar.h"

namespace qellua::ui {

namespace {

using qelui::controls::UI_ProgressBar;

// Truncated to an integer, whose low 32 bits count.
uint32_t CheckCount(lua_State* L, int index) { return static_cast<uint32_t>(CheckInteger<int64_t>(L, index)); }

int GetProgress(lua_State* L)
{
    return ControlMethod<UI_ProgressBar>(L, [L](UI_ProgressBar& bar) {
        lua_pushnumber(L, bar.GetAmount());
        lua_pushnumber(L, bar.GetTotal());
        return 2;
    });
}

// The total (argument 3) is read before the amount.
int SetProgress(lua_State* L)
{
    return ControlMethod<UI_ProgressBar>(L, [L](UI_ProgressBar& bar) {
        const uint32_t total = CheckCount(L, 3);
        const uint32_t amount = CheckCount(L, 2);
        bar.SetProgress(amount, total);
        return 0;
    });
}

}

const luaL_Reg progressBarMethods[] = {
    {"GetProgress", GetProgress},
    {"SetProgress", SetProgress},
    {nullptr, nullptr},
};

}
