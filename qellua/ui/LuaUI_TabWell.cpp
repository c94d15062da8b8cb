// The script side of the tab well: the held function and its calls.
#include "qellua/ui/LuaUI_TabWell.h"

#include "qellua/ValueConverters.h"
#include "qellua/ui/ScriptFunctions.h"

#include <memory>

namespace qellua::ui {

namespace {

using qelui::controls::UI_TabWell;

// Routes the toolkit's tab actions to one script function held by registry reference. The
// constructor gives the base a callback that forwards to DispatchTabItemAction, which calls the
// held function. A null main state means that none is held, and actions are then dropped.
std::shared_ptr<UI_TabWell::TabItemActionFunction> DispatchTo(LuaUI_TabWell* well)
{
    return std::make_shared<UI_TabWell::TabItemActionFunction>(
        [well](int32_t action, int32_t index, const qelcore::geom::Rect32* rect) {
            well->DispatchTabItemAction(action, index, rect);
        });
}

}

// The callback only stores the pointer, since the well is not yet constructed here.
LuaUI_TabWell::LuaUI_TabWell(bool flag) : UI_TabWell(DispatchTo(this), flag) {}

LuaUI_TabWell::~LuaUI_TabWell() { ReleaseActionFunction(); }

void LuaUI_TabWell::DispatchTabItemAction(int32_t action, int32_t index, const qelcore::geom::Rect32* rect)
{
    if (!action_.main)
        return;
    // Room for the three arguments and what making the rectangle's script value needs.
    const int values = 3 + 5;
    CallBoundFunction(action_, false, values, [&](lua_State* main) {
        lua_pushinteger(main, action);
        lua_pushinteger(main, index);
        if (!rect)
            return 2;
        vellam::PushRect32ToLua(main, *rect);
        return 3;
    });
}

void LuaUI_TabWell::SetActionFunctionRef(lua_State* L, int32_t reference)
{
    ReleaseActionFunction();
    // The main state is kept because L may be a coroutine that is collected earlier.
    action_ = {lua_getmainstate(L), reference};
}

void LuaUI_TabWell::ReleaseActionFunction()
{
    if (action_.main)
        ReleaseReference(action_.main, action_.reference);
    // Clearing makes a repeated release do nothing.
    action_ = {nullptr, 0};
}

bool LuaUI_TabWell::IsValidTabIndex(const UI_TabWell* well, int32_t index)
{
    if (!well || !well->GetTabsContainer())
        return false;
    // The cast turns -1 into 4294967295, so one comparison rejects negative indexes too.
    return static_cast<uint32_t>(index) < well->GetTabsContainer()->ChildSize();
}

}
