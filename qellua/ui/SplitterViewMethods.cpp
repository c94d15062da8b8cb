// The methods of splitter views: direction, split fraction, panes and the script function that validates a drag.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/MethodFrame.h"
#include "qellua/ui/ScriptCallback.h"

#include "toolkit/qelui/controls/UI_SplitterView.h"

#include <memory>
#include <utility>

namespace qellua::ui {

namespace {

using qelui::controls::UI_SplitterView;

// Lets scripts set how a splitter divides its area, which nodes fill its two panes and how a
// proposed split is validated. The functions run their bodies through this helper, which fixes the
// control type for ControlMethod. Most finish their work within the call, but the validation
// function is kept as a callback and runs later, when the splitter proposes a fraction.
template <typename Body>
int SplitterMethod(lua_State* L, Body&& body)
{
    return ControlMethod<UI_SplitterView>(L, std::forward<Body>(body));
}

int SetSplitDirection(lua_State* L)
{
    return SplitterMethod(L, [L](UI_SplitterView& splitter) {
        // Only a number equal to 0 means side by side; 1, 2 or 0.5 all give stacked.
        const bool sideBySide = luaL_checknumber(L, 2) == 0;
        splitter.SetSplitDirection(sideBySide ? UI_SplitterView::kSideBySide : UI_SplitterView::kStacked);
        return 0;
    });
}

int GetSplitDirection(lua_State* L)
{
    return SplitterMethod(L, [L](UI_SplitterView& splitter) {
        // Uses the setter's numbers, 0 for side by side and 1 for stacked, so a direction read
        // here can be passed back.
        lua_pushinteger(L, splitter.GetSplitDirection() == UI_SplitterView::kStacked ? 1 : 0);
        return 1;
    });
}

int SetSplitPercentage(lua_State* L)
{
    return SplitterMethod(L, [L](UI_SplitterView& splitter) {
        splitter.SetSplitPercentage(static_cast<float>(luaL_checknumber(L, 2)));
        return 0;
    });
}

int GetSplitPercentage(lua_State* L)
{
    return SplitterMethod(L, [L](UI_SplitterView& splitter) {
        lua_pushnumber(L, splitter.GetSplitPercentage());
        return 1;
    });
}

// The pane is the node of the control argument; a userdata without a wrapper changes nothing.
template <void (UI_SplitterView::*SetPane)(const qelui::ui::UI_NodeP&)>
int SetPaneView(lua_State* L)
{
    return SplitterMethod(L, [L](UI_SplitterView& splitter) {
        if (LuaControlWrapperBase* pane = GetControlUserData(L, 2))
            (splitter.*SetPane)(pane->GetNode());
        return 0;
    });
}

// The function answers each proposed fraction with the one to take; any answer but a number, or an error, keeps
// the proposal.
int SetSplitValidationFunction(lua_State* L)
{
    return SplitterMethod(L, [L](UI_SplitterView& splitter) {
        luaL_checktype(L, 2, LUA_TFUNCTION);
        // The callback is given only the state, not an index, so the type check has to come before
        // it.
        const ScriptCallback callback(L);
        splitter.SetSplitValidationFunction(
            std::make_shared<UI_SplitterView::SplitValidationFunction>([callback](float proposed) {
                // Only a numeric answer overwrites this: if 0.3 is proposed and the script returns
                // nil, 0.3 is returned.
                float accepted = proposed;
                // Pushes on the state it is handed rather than on the registering call's L, which
                // may be a coroutine that has since ended.
                const auto push = [proposed](lua_State* main) {
                    lua_pushnumber(main, proposed);
                    return 1;
                };
                // The 1 asks for one result, found at index -1. The reader writes to a local by
                // reference, so it must run before this function returns.
                callback.Call(1, push, [&accepted](lua_State* main) {
                    // Testing the type itself refuses numeric strings such as "0.5", which
                    // lua_isnumber would accept.
                    if (lua_type(main, -1) == LUA_TNUMBER)
                        accepted = static_cast<float>(lua_tonumber(main, -1));
                });
                return accepted;
            }));
        return 0;
    });
}

}

const luaL_Reg splitterViewMethods[] = {
    {"SetSplitDirection", SetSplitDirection},
    {"GetSplitDirection", GetSplitDirection},
    {"SetSplitPercentage", SetSplitPercentage},
    {"GetSplitPercentage", GetSplitPercentage},
    {"SetTopLeftView", SetPaneView<&UI_SplitterView::SetTopLeftView>},
    {"SetBottomRightView", SetPaneView<&UI_SplitterView::SetBottomRightView>},
    {"SetSplitValidationFunction", SetSplitValidationFunction},
    {nullptr, nullptr},
};

}
