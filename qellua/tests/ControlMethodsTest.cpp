// Script methods of buttons, pop-up menus, search boxes and sliders, read back through the toolkit and the getters.
#include "qellua/tests/ControlsFixture.h"

#include "toolkit/qelui/controls/UI_Button.h"
#include "toolkit/qelui/controls/UI_Popup.h"
#include "toolkit/qelui/controls/UI_Slider.h"
#include "toolkit/qelui/controls/UI_TextEdit.h"

#include <string>

namespace qellua_tests {

namespace {

namespace controls = qelui::controls;

using ControlMethodsTest = ControlsTest;

// One row per flag: the script names of the setter and getter, without the "b:" prefix, and the
// toolkit getter as a member pointer. The pointer lets one loop ask the button itself, so a script
// getter that merely echoed its setter would be caught.
struct FlagCase {
    const char* setter;
    const char* getter;
    bool (controls::UI_Button::*read)() const;
};

}

// Each flag setter defaults to true, takes the truth rule, and its getter reads what the toolkit holds.
TEST_F(ControlMethodsTest, FlagSettersAndGetters)
{
    // A new row needs a toolkit getter that takes nothing and returns bool, and the script
    // getter's name has to be spelled out because it follows no single pattern: most use Should,
    // the last two use Get.
    const FlagCase cases[] = {
        {"SetDisplayContainerNever", "ShouldDisplayContainerNever", &controls::UI_Button::ShouldDisplayContainerNever},
        {"SetDisplayContainerAlways", "ShouldDisplayContainerAlways",
         &controls::UI_Button::ShouldDisplayContainerAlways},
        {"SetDisplayBorderNever", "ShouldDisplayBorderNever", &controls::UI_Button::ShouldDisplayBorderNever},
        {"SetDisplayBorderAlways", "ShouldDisplayBorderAlways", &controls::UI_Button::ShouldDisplayBorderAlways},
        {"SetDisplayChromelessNormalState", "ShouldDisplayChromelessNormalState",
         &controls::UI_Button::ShouldDisplayChromelessNormalState},
        {"SetInsetUndrawnSpace", "ShouldInsetUndrawnSpace", &controls::UI_Button::ShouldInsetUndrawnSpace},
        {"SetDrawInnerBevelOutline", "ShouldDrawInnerBevelOutline", &controls::UI_Button::ShouldDrawInnerBevelOutline},
        {"SetChangeFocusOnClick", "GetChangeFocusOnClick", &controls::UI_Button::GetChangeFocusOnClick},
        {"SetNotificationOnMouseDown", "GetNotificationOnMouseDown", &controls::UI_Button::GetNotificationOnMouseDown},
    };
    Run("b = qc.NewTextButton()");
    // ControlOf returns a plain pointer that holds no reference, so the global b must go on naming
    // this button while the loop runs.
    const controls::UI_Button& button = *ControlOf<controls::UI_Button>("b");
    for (const FlagCase& flag : cases) {
        SCOPED_TRACE(flag.setter);
        const std::string set = std::string("b:") + flag.setter;
        const std::string get = std::string("b:") + flag.getter + "()";
        // A missing argument and an explicit nil differ: SetInsetUndrawnSpace() switches the flag
        // on, SetInsetUndrawnSpace(nil) switches it off.
        Run(set + "()");
        EXPECT_TRUE((button.*flag.read)());
        EXPECT_EQ(Eval(get), "true");
        Run(set + "(nil)");
        EXPECT_FALSE((button.*flag.read)());
        EXPECT_EQ(Eval(get), "false");
        // Zero counts as true in Lua. The flag was false just before, so the expectation below can
        // hold only if this call changed it.
        Run(set + "(0)");
        EXPECT_TRUE((button.*flag.read)());
    }
    // Spring loading has no script getter under either naming, so it cannot be a row in the table
    // and its setter is called without being read back.
    Run("assert(b.ShouldSpringLoaded == nil and b.GetSpringLoaded == nil) b:SetSpringLoaded()");
}

TEST_F(ControlMethodsTest, ValueReadsTrueOnlyForOne)
{
    // SetValue without an argument stores 1, by the same default as the flags.
    Run("b = qc.NewTextButton() b:SetValue()");
    auto& button = *ControlOf<controls::UI_Button>("b");
    EXPECT_EQ(button.GetValue(), 1);
    EXPECT_EQ(Eval("b:GetValue()"), "true");
    Run("b:SetValue(false)");
    EXPECT_EQ(button.GetValue(), 0);
    EXPECT_EQ(Eval("b:GetValue()"), "false");
    // The value is set from the toolkit side here. The script getter compares with 1 instead of
    // testing for non-zero, so 2 reads as false.
    button.SetValue(2);
    EXPECT_EQ(Eval("b:GetValue()"), "false");
}

TEST_F(ControlMethodsTest, GeometryOfTheButton)
{
    // The fractions are exact in binary floating point, so the script's == still holds if a value
    // passes through a float on its way.
    Run("b = qc.NewTextButton() b:SetContentOffset{x = 2.5, y = -1} b:SetCornerRadius(4.25) "
        "b:SetStrokeSizes(1.5, 3) "
        "assert(b:GetCornerRadius() == 4.25) "
        "local first, second = b:GetStrokeSizes() assert(first == 1.5 and second == 3)");
    // The content offset is read from the toolkit, where the script table's x and y fields must
    // have arrived as separate members.
    const auto& button = *ControlOf<controls::UI_Button>("b");
    EXPECT_FLOAT_EQ(button.GetContentOffset().x, 2.5f);
    EXPECT_FLOAT_EQ(button.GetContentOffset().y, -1.0f);
}

TEST_F(ControlMethodsTest, BadArgumentsAreScriptErrors)
{
    Run("b = qc.NewTextButton() p = qc.NewPopup()");
    EXPECT_NE(Error("b:SetContentOffset(3)"), "");
    EXPECT_NE(Error("b:SetCornerRadius('wide')"), "");
    // The second stroke size has no default: one number is an error, not a size for both.
    EXPECT_NE(Error("b:SetStrokeSizes(1)"), "");
    EXPECT_NE(Error("p:AddItem({})"), "");
    // Called with a dot, the method gets the table as its self, so the control check refuses it
    // before any value is read.
    EXPECT_NE(Error("b.SetValue({})").find("Bad user data"), std::string::npos);
    // A button's method on a control of another class.
    Run("s = qc.NewSlider()");
    // A slider passes as control userdata but is no button, which gives a different error from the
    // plain table above.
    EXPECT_NE(Error("b.SetValue(s)").find("InvalidTypeConversion"), std::string::npos);
}

TEST_F(ControlMethodsTest, PopupItemsAndCurrentText)
{
    // The items get the indexes 0, 1 and 2. No value is set, so the first item is the current one,
    // and its accented text must come back unchanged.
    Run("p = qc.NewPopup() p:AddItem('één') p:AddItem('Two') p:AddItem('two')");
    auto& popup = *ControlOf<controls::UI_Popup>("p");
    EXPECT_EQ(popup.CountItems(), 3);
    EXPECT_EQ(Eval("p:GetValueString()"), "één");
    // Matching respects letter case: 'two' selects index 2 and passes over 'Two' at index 1.
    Run("p:SetValueString('two')");
    EXPECT_EQ(popup.GetValue(), 2);
    // No item has this text, so the selection stays at 2 instead of being cleared or falling back
    // to the first item.
    Run("p:SetValueString('TWO')");
    EXPECT_EQ(popup.GetValue(), 2);
    EXPECT_EQ(Eval("p:GetValueString()"), "two");
    Run("p:SetTightMargins() assert(p:GetTightMargins()) p:SetTightMargins(false) assert(not p:GetTightMargins())");
    Run("p:SetLabelText('menu') p:SetDisplayBorderNever() assert(p:ShouldDisplayBorderNever())");
    Run("p:DeleteAllItems()");
    EXPECT_EQ(popup.CountItems(), 0);
}

TEST_F(ControlMethodsTest, SearchBoxTextAndLimits)
{
    // Limits are cut towards zero: 12.9 becomes 12 and -3.5 becomes -3, where rounding down would
    // give -4. A negative limit is kept as it is, not raised to zero.
    Run("s = qc.NewSearchBox() s:SetStringValue('needle') s:SetGhostText('Search') "
        "s:SetSearchHistoryMaxSize(12.9) s:SetSavedSearchMaxSize(-3.5) s:SetSearchHistoryDisplayMaxSize(4) "
        "assert(s:GetStringValue() == 'needle') assert(s:GetSearchHistoryMaxSize() == 12) "
        "assert(s:GetSavedSearchMaxSize() == -3) assert(s:GetSearchHistoryDisplayMaxSize() == 4)");
    EXPECT_TRUE(ControlOf<controls::UI_SearchBox>("s")->GetValue() == u"needle");
    EXPECT_NE(Error("s:SetSavedSearchMaxSize('many')"), "");
}

TEST_F(ControlMethodsTest, SliderValueAndExtent)
{
    // The extent is set before the value, and 4.75 lies between its ends, -2.5 and 10.
    Run("s = qc.NewSlider() s:SetExtent(-2.5, 10) s:SetNumericValue(4.75) "
        "local low, high = s:GetExtent() assert(low == -2.5 and high == 10) assert(s:GetNumericValue() == 4.75)");
    EXPECT_DOUBLE_EQ(ControlOf<controls::UI_Slider>("s")->GetValue(), 4.75);
    EXPECT_NE(Error("s:SetExtent(1)"), "");
}

}
