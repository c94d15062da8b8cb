// The toolkit capture behind "qellua.InputCapture": it hands the capture's notifications to the script functions
// bound under "captureBegin", "captureEnd", "uiMouseEvent", "doCursor" and "timerNotify".
#pragma once

#include "qellua/ui/LuaBindery.h"

#include "toolkit/qelui/ui/EventCapture.h"

namespace qellua::ui {

class LuaInputCapture : public qelui::ui::InputCapture, public utility::LuaBindery {
public:
    LuaInputCapture(lua_State* L, const qelui::ui::UI_NodeP& node, const qelui::ui::MouseEvent& startEvent);

    void UI_CaptureBegin() override;
    void UI_CaptureEnd() override;
    // True whenever a function is bound: the script took charge of the cursor, whatever it returned.
    bool UI_DoCursor(const qelui::ui::PointF& point, uint8_t modifiers) override;
    // A capture whose control left every window (the control went away) is cancelled at the next tick.
    bool UI_DoTimerNotify(int32_t id) override;
    bool UI_DoMouseEvent(qelui::ui::MouseEvent& event) override;

private:
    // Calls the function bound under the name with the values push(main) pushes, in protected mode; the main
    // state's stack is left as found. False when none is bound or scripts may not be called now.
    template <typename Push>
    bool Notify(const char* name, Push&& push);
    bool ControlGone() const;
};

}
