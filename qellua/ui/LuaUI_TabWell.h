// The tab well whose tab actions go to a script function.
#pragma once

#include "qellua/ui/BoundFunction.h"

#include "toolkit/qelui/controls/UI_TabWell.h"

#include <cstdint>

namespace qellua::ui {

class LuaUI_TabWell : public qelui::controls::UI_TabWell {
public:
    explicit LuaUI_TabWell(bool flag = false);
    ~LuaUI_TabWell() override;

    // Calls the script function with the action, the tab and, when given, the rectangle; its errors are dropped.
    void DispatchTabItemAction(int32_t action, int32_t index, const qelcore::geom::Rect32* rect);
    // Holds the function under the registry reference, to be called on the main state of L; the function held
    // before is released.
    void SetActionFunctionRef(lua_State* L, int32_t reference);

    // Whether the index names a tab of the well: false for a null well.
    static bool IsValidTabIndex(const qelui::controls::UI_TabWell* well, int32_t index);

private:
    void ReleaseActionFunction();

    BoundFunction action_{nullptr, 0};
};

}
