// The timecode hot text's in-place editor: a wheel turn selects its text, nothing else is its to handle.
#include "qellua/controls/UI_HotTextTimecode.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <gtest/gtest.h>

namespace qellua_tests {

namespace {

namespace ui = qelui::ui;

// Builds a wheel event at a fixed point, so the cases differ in nothing but the delta.
ui::MouseEvent Wheel(int32_t delta)
{
    ui::MouseEvent event(ui::kMouseAction_Wheel, ui::PointF(2, 2));
    event.SetMouseWheelDelta(delta);
    return event;
}

}

TEST(TimecodeTextEdit, OnlyAWheelTurnOfAnEnabledEditorSelectsTheText)
{
    // The text 00:01:02 has 8 characters and the caret starts at 3. A handled turn, in either
    // direction, selects 0 to 8; an event that is not handled must leave the selection at 3.
    struct {
        const char* name;
        ui::MouseEvent event;
        bool disabled;
        bool handled;
    } cases[] = {
        {"wheel", Wheel(1), false, true},
        {"wheel back", Wheel(-2), false, true},
        {"wheel without delta", Wheel(0), false, false},
        {"disabled", Wheel(1), true, false},
        {"press", ui::MouseEvent(ui::kMouseAction_Down, ui::PointF(2, 2), ui::kMouseButton_Left), false, false},
    };
    for (auto& wheel : cases) {
        SCOPED_TRACE(wheel.name);
        const boost::intrusive_ptr<qellua::controls::TimecodeTextEdit> editor(new qellua::controls::TimecodeTextEdit());
        editor->SetValue(u"00:01:02");
        editor->SetSelection(3, 3);
        editor->UI_SetDisabled(wheel.disabled);
        // The event goes straight to the editor with itself as the target, so no window or focus
        // is involved.
        EXPECT_EQ(editor->UI_DoMouseEvent(editor.get(), wheel.event), wheel.handled);
        EXPECT_EQ(editor->GetSelectionStart(), wheel.handled ? 0 : 3);
        EXPECT_EQ(editor->GetSelectionEnd(), wheel.handled ? 8 : 3);
    }
}

}
