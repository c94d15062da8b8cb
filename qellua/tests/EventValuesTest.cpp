// Mouse and keyboard events between the toolkit and scripts, through the event modules.
#include "qellua/tests/BindingsFixture.h"

#include "qellua/ui/EventValues.h"

#include "toolkit/qelui/ui/Enumerations.h"
#include "toolkit/qelui/utility/ResourceManager.h"

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qellua_tests {

namespace {

using qellua::ui::GetMouseEventFromLua;
using qelui::ui::KeyboardEvent;
using qelui::ui::MouseEvent;

}

// Passes mouse and keyboard events between native objects and Lua objects and compares the fields
// on both sides. Native events are pushed through global Lua constructors, and Lua values are read
// back with GetMouseEventFromLua. Read runs that conversion in a call that returns a Lua error as
// text, so one helper serves both good and bad input. The remaining tests pin number conversion
// and the constants that the script modules repeat.
class EventValuesTest : public BindingsTest {
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        Run("MouseEvent = require 'qelui.MouseEvent' KeyboardEvent = require 'qelui.KeyboardEvent'");
    }

    // Reads the value of the expression; "" or the error message.
    std::string Read(const std::string& expression, std::unique_ptr<MouseEvent>& out, bool& read)
    {
        // The value of the expression is at index 1 inside the call. If the conversion raises an
        // error, the assignment never happens, so callers set read to false beforehand.
        return CallWith(expression, [&](lua_State* state) { read = GetMouseEventFromLua(state, 1, out); });
    }
};

TEST_F(EventValuesTest, EveryMouseFieldSurvivesTheScriptObjectBothWays)
{
    // Fields get values that differ from one another where possible, so that swapped fields show.
    // The fractions are exact in binary, which lets the checks below compare floats for equality.
    MouseEvent event(qelui::ui::kMouseAction_Wheel, {12.5f, -7.25f}, qelui::ui::kMouseButton_Middle, 5, 2);
    event.SetMouseWheelDelta(-240);
    event.SetMouseWheelDeltaX(120);
    event.SetWheelAxis(qelui::ui::kWheelAxis_Horizontal);
    event.SetRotationDegrees(33.5f);
    event.SetMagnificationAmount(0.75f);
    event.SetSwipeDirection(3);
    qellua::ui::PushMouseEventToLua(L, event);
    lua_setglobal(L, "event");
    EXPECT_EQ(Eval("getmetatable(event) == MouseEvent"), "true");
    EXPECT_EQ(Eval("event.position.x .. ',' .. event.position.y"), "12.5,-7.25");
    EXPECT_EQ(Eval("event.clickCount .. ',' .. event.modKey .. ',' .. event.mouseWheelAxis"), "2,5,1");

    std::unique_ptr<MouseEvent> back;
    bool read = false;
    // Stops the test on failure, as the pointer is dereferenced from here on.
    ASSERT_EQ(Read("event", back, read), "");
    ASSERT_TRUE(read);
    EXPECT_EQ(back->GetAction(), event.GetAction());
    EXPECT_EQ(back->GetButton(), event.GetButton());
    EXPECT_EQ(back->GetClickCount(), event.GetClickCount());
    EXPECT_EQ(back->GetModKey(), event.GetModKey());
    EXPECT_EQ(back->GetPosition().x, event.GetPosition().x);
    EXPECT_EQ(back->GetPosition().y, event.GetPosition().y);
    EXPECT_EQ(back->GetMouseWheelDelta(), event.GetMouseWheelDelta());
    EXPECT_EQ(back->GetMouseWheelDeltaX(), event.GetMouseWheelDeltaX());
    EXPECT_EQ(back->GetWheelAxis(), event.GetWheelAxis());
    EXPECT_EQ(back->GetRotationDegrees(), event.GetRotationDegrees());
    EXPECT_EQ(back->GetMagnificationAmount(), event.GetMagnificationAmount());
    EXPECT_EQ(back->GetSwipeDirection(), event.GetSwipeDirection());
}

TEST_F(EventValuesTest, KeyboardEventsCarryTheirFiveValues)
{
    // The carriage return is character 13, and the expected text lists action 1, character 13, key
    // code 4, modifiers 4 and the repeat flag, in that order.
    qellua::ui::PushKeyboardEventToLua(L, KeyboardEvent(qelui::ui::kKeyboardAction_Up, qelui::ui::kKey_Return, u'\r', 4, true));
    lua_setglobal(L, "event");
    EXPECT_EQ(Eval("string.format('%d %d %d %d %s', event.action, event.character, event.keyCode, event.modKey, "
                   "tostring(event.isRepeat))"),
              "1 13 4 4 true");
}

TEST_F(EventValuesTest, AMissingConstructorLeavesItsErrorAsTheValue)
{
    // Without these globals the push functions have nothing to call, which forces their failure
    // path.
    Run("qellua_CreateNewQELUIMouseEvent = nil qellua_CreateNewQELUIKeyboardEvent = nil");
    const int top = lua_gettop(L);
    // The result is the number of values pushed. It stays 1 on failure, with the error text in
    // place of the event, so a caller's stack count is right either way: two pushes give top + 2.
    EXPECT_EQ(qellua::ui::PushMouseEventToLua(L, MouseEvent()), 1);
    EXPECT_EQ(qellua::ui::PushKeyboardEventToLua(L, KeyboardEvent(qelui::ui::kKeyboardAction_Down, {})), 1);
    ASSERT_EQ(lua_gettop(L), top + 2);
    EXPECT_EQ(lua_type(L, -1), LUA_TSTRING);
    EXPECT_EQ(lua_type(L, -2), LUA_TSTRING);
}

TEST_F(EventValuesTest, ReadingAScriptObject)
{
    struct Case {
        std::string value;
        std::string error;  // a part of the message; "" when it reads
        bool read;
    };
    // nil means no event and is not an error. Objects made by MouseEvent.new read even when fields
    // were left out, while the plain table with only an action fails at the missing button. The
    // last two cases spoil a good object after it was made, with a string modifier and a position
    // that is no table.
    const std::vector<Case> cases = {
        {"nil", "", false},
        {"MouseEvent.new{button = 2, position = {x = 3}}", "", true},
        {"MouseEvent.new{}", "", true},
        {"42", "table expected", false},
        {"{action = 0}", "number expected in field 'button'", false},
        {"(function() local e = MouseEvent.new{} e.modKey = 'x' return e end)()", "field 'modKey'", false},
        {"(function() local e = MouseEvent.new{} e.position = 7 return e end)()", "position", false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<MouseEvent> out;
        // Starts from false and an empty pointer for each case, so a result cannot leak from the
        // one before.
        bool read = false;
        const std::string error = Read(c.value, out, read);
        // An empty expectation demands no error at all; otherwise a part of the message is enough,
        // because the full text carries more than the case needs.
        if (c.error.empty())
            EXPECT_EQ(error, "") << c.value;
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << c.value << ": " << error;
        EXPECT_EQ(read, c.read) << c.value;
        // An event is handed out exactly when reading succeeded, so a failed read leaves no
        // half-filled object.
        EXPECT_EQ(out != nullptr, c.read) << c.value;
    }
}

TEST_F(EventValuesTest, IntegerFieldsTruncateAndSaturateAndModifiersKeepTheLowByte)
{
    std::unique_ptr<MouseEvent> out;
    bool read = false;
    // Some values go through the constructor and others are assigned afterwards, so the reader has
    // to cope with them itself. A click count of 2.9 is cut to 2, and the two 1e300 magnitudes
    // stop at the ends of the 32-bit range.
    ASSERT_EQ(Read("(function() local e = MouseEvent.new{clickCount = 2.9, mouseWheelDelta = -1e300, modKey = 0x105} "
                   "e.position = {x = 'a', y = 4} e.button = 0/0 e.swipeDirection = 1e300 return e end)()",
                   out, read),
              "");
    ASSERT_TRUE(read);
    EXPECT_EQ(out->GetClickCount(), 2);
    EXPECT_EQ(out->GetMouseWheelDelta(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(out->GetSwipeDirection(), std::numeric_limits<int32_t>::max());
    // 0/0 is not a number and reads as 0.
    EXPECT_EQ(out->GetButton(), 0);
    // 0x105 is 261; its low byte is 5.
    EXPECT_EQ(out->GetModKey(), 5);
    // A string coordinate reads as 0 without an error, unlike a string in modKey, and leaves the y
    // value intact.
    EXPECT_EQ(out->GetPosition().x, 0.0f);
    EXPECT_EQ(out->GetPosition().y, 4.0f);
}

// The script modules copy the toolkit's numbers; these must not drift apart.
TEST_F(EventValuesTest, KeyCodesModifiersAndCursorsMatchTheToolkit)
{
    using namespace qelui::ui;
    using namespace qelui::utility;
    // Pairs the name in the script module with the toolkit's value. F24 is given as F1 + 23, which
    // also pins the numbering of the function keys as consecutive.
    const std::vector<std::pair<std::string, int32_t>> keyboard = {
        {"modkey_SHIFT", kModKey_Shift}, {"modkey_OPTION", kModKey_Alt}, {"modkey_CMD", kModKey_Command},
        {"kKey_None", kKey_None}, {"kKey_Space", kKey_Space}, {"kKey_Tab", kKey_Tab}, {"kKey_Return", kKey_Return},
        {"kKey_Escape", kKey_Escape}, {"kKey_F1", kKey_F1}, {"kKey_F24", kKey_F1 + 23},
        {"kKey_PrintScreen", kKey_PrintScreen}, {"kKey_Delete", kKey_Delete}, {"kKey_Left", kKey_Left},
        {"kKey_Down", kKey_Down}, {"kKey_Shift", kKey_Shift}, {"kKey_ContextMenu", kKey_ContextMenu},
    };
    Run("Keyboard = require 'qelui.Keyboard' Resources = require 'qellua.ui.Resources'");
    // Eval returns text, so the native number is turned into text before the comparison; the name
    // in the message tells which constant has drifted.
    for (const auto& [name, value] : keyboard)
        EXPECT_EQ(Eval("Keyboard." + name), std::to_string(value)) << name;
    const std::vector<std::pair<std::string, int32_t>> cursors = {
        {"kCursorID_Arrow", kCursorID_Arrow}, {"kCursorID_Link", kCursorID_Link},
        {"kCursorID_MoveVSplitter", kCursorID_MoveVSplitter}, {"kCursorID_Pencil", kCursorID_Pencil},
        {"kCursorID_ScrubExtremeRight", kCursorID_ScrubExtremeRight},
    };
    for (const auto& [name, value] : cursors)
        EXPECT_EQ(Eval("Resources." + name), std::to_string(value)) << name;
    // Lua's .. joins the digits of both numbers, and the C++ side joins them the same way, so one
    // comparison covers two constants.
    EXPECT_EQ(Eval("MouseEvent.kMouseAction_Wheel .. KeyboardEvent.kKeyboardAction_Up"),
              std::to_string(kMouseAction_Wheel) + std::to_string(kKeyboardAction_Up));
}

}
