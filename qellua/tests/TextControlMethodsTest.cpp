// Script methods of static text, text and hot-text buttons, disclosure triangles, checkboxes, radio buttons and
// groups, picture buttons, button bars and static images.
#include "qellua/tests/ControlsFixture.h"

#include "qellua/ui/WrapperFactory.h"

#include "toolkit/qelui/controls/UI_ButtonBar.h"
#include "toolkit/qelui/controls/UI_Checkbox.h"
#include "toolkit/qelui/controls/UI_HotText.h"
#include "toolkit/qelui/controls/UI_PictureButton.h"
#include "toolkit/qelui/controls/UI_StaticImage.h"
#include "toolkit/qelui/controls/UI_StaticText.h"

#include <string>

namespace qellua_tests {

namespace {

namespace controls = qelui::controls;
using TextControlMethodsTest = ControlsTest;

}

// The controls are driven from Lua alone here, so these rows fix what a script observes: the
// argument defaults, the text conversions and the number of results. What reaches the native
// objects is checked in the tests that follow.
TEST_F(TextControlMethodsTest, ValuesAsScriptsSeeThem)
{
    // Each row has a name, a chunk that leaves a control in the global c, an expression and the
    // text it must give. A missing argument and an explicit nil differ: SetChecked() checks the
    // box while SetChecked(nil) clears it, and the radio button's SetValue does the same. Lua's
    // decimal escapes \195\169 are the bytes c3 a9 of the expected UTF-8 text. The last row adds
    // up four result counts, which can make 0 only if no setter returns a value.
    const ScriptCase cases[] = {
        {"static text value", "c = qc.NewStaticText() c:SetStringValue('h\\195\\169llo')", "c:GetStringValue()",
         "h\xc3\xa9llo"},
        {"static text value is its label", "c = qc.NewStaticText() c:SetStringValue('x')", "c:GetLabelText()", "x"},
        {"font style name", "c = qc.NewStaticText() c:SetFontStyleName('Bold')", "c:GetFontStyleName()", "Bold"},
        {"checkbox checked by default", "c = qc.NewCheckbox() c:SetChecked()", "c:IsChecked()", "true"},
        {"checkbox cleared", "c = qc.NewCheckbox() c:SetChecked() c:SetChecked(false)", "c:IsChecked()", "false"},
        {"checkbox cleared by nil", "c = qc.NewCheckbox() c:SetChecked() c:SetChecked(nil)", "c:IsChecked()", "false"},
        {"checkbox reads its button value", "c = qc.NewCheckbox() c:SetValue()", "c:IsChecked()", "true"},
        {"check size", "c = qc.NewCheckbox() c:SetCustomFontSize(20)", "c:GetDefaultCheckSize()", "14"},
        {"radio on by default", "c = qc.NewRadioButton() c:SetValue()", "c:GetValue()", "true"},
        {"radio off by nil", "c = qc.NewRadioButton() c:SetValue() c:SetValue(nil)", "c:GetValue()", "false"},
        {"hot-text button text", "c = qc.NewHotTextButton() c:SetText('link')", "c:GetLabelText()", "link"},
        {"hot-text button text stops at a zero", "c = qc.NewHotTextButton() c:SetText('ab\\0cd')", "c:GetLabelText()",
         "ab"},
        {"button bar value", "c = qc.NewButtonBar() c:AddTextButton('One', 1) c:AddTextButton('Two', 2.9) c:SetValue(2)",
         "c:GetValue()", "2"},
        {"button bar size", "c = qc.NewButtonBar() c:AddTextButton('One', 1)",
         "type(c:GetButtonbarWidth()) == 'number' and type(c:GetButtonbarHeight()) == 'number'", "true"},
        {"image alpha", "c = qc.NewStaticImage() c:SetAlpha(0.25)", "c:GetAlpha()", "0.25"},
        {"setters give nothing", "c = qc.NewStaticText()",
         "select('#', c:SetStringValue('a')) + select('#', c:SetCustomFontSize(9)) + select('#', c:SetAlignment(1)) + "
         "select('#', c:SetIsMultiline(true))",
         "0"},
    };
    CheckScriptCases(cases);
}

TEST_F(TextControlMethodsTest, StaticTextLook)
{
    // The control stays in the global s, because the later chunks go on changing this same object.
    Run("s = qc.NewStaticText() s:SetCustomFontSize(15.5) s:SetAlignment(qc.kControlAlignment_BottomRight) "
        "s:SetIsMultiline(true) s:SetTextTruncation(3)");
    // The setters run in Lua and the getters on the native control, so a wrapper that merely
    // remembered its values would fail here.
    auto& text = *ControlOf<controls::UI_StaticText>("s");
    EXPECT_FLOAT_EQ(text.GetFontSize(), 15.5f);
    EXPECT_EQ(text.GetAlignment(), controls::kControlAlignment_BottomRight);
    EXPECT_TRUE(text.GetIsMultiline());
    EXPECT_EQ(text.GetTextTruncation(), 3);
    // A missing argument means false here, unlike SetChecked and the radio button's SetValue,
    // where it means true.
    Run("s:SetIsMultiline()");
    EXPECT_FALSE(text.GetIsMultiline());

    Run("s:SetCustomTextColor{red = 1, green = 0, blue = 0.5, alpha = 1}");
    const auto red = text.GetTextColor(true);
    EXPECT_EQ(red.red, 1.0f);
    EXPECT_EQ(red.blue, 0.5f);
    EXPECT_EQ(red.alpha, 1.0f);
    // A colour without alpha, or with a field that is no number, is refused and leaves the colour as it was.
    EXPECT_NE(Error("s:SetCustomTextColor{red = 0, green = 1, blue = 0}"), "");
    EXPECT_NE(Error("s:SetCustomTextColor{red = 0, green = 'x', blue = 0, alpha = 1}"), "");
    // Called with a colon, the message does not count self, so the colour is argument 1.
    EXPECT_NE(Error("s:SetCustomTextColor('red')").find("bad argument #1 to 'SetCustomTextColor'"), std::string::npos);
    // Both refused tables carry red 0 and the first also green 1. Reading red 1 and green 0 shows
    // that no field was written before the refusal.
    const auto kept = text.GetTextColor(true);
    EXPECT_EQ(kept.red, 1.0f);
    EXPECT_EQ(kept.green, 0.0f);
}

TEST_F(TextControlMethodsTest, ButtonsKeepWhatTheyAreGiven)
{
    // The escape \255 in the picture name is the single byte ff, which is not valid UTF-8. A
    // conversion to text on the way would change or reject it.
    Run("t = qc.NewTextButton() t:SetTextIndent(4.5) d = qc.NewDisclosureTriangleButton() d:SetTwirlDuration(0.125) "
        "d:SetTextIndent(2) p = qc.NewPictureButton() p:SetImageBaseName('icon\\255_x') h = qc.NewHotTextButton() "
        "h:SetCustomFontSize(11) i = qc.NewStaticImage() i:SetImageName('pic')");
    EXPECT_FLOAT_EQ(ControlOf<controls::UI_TextButton>("t")->GetTextIndent(), 4.5f);
    EXPECT_DOUBLE_EQ(ControlOf<controls::UI_DisclosureTriangleButton>("d")->GetTwirlDuration(), 0.125);
    EXPECT_FLOAT_EQ(ControlOf<controls::UI_DisclosureTriangleButton>("d")->GetTextIndent(), 2.0f);
    // Picture names are bytes, not text.
    EXPECT_EQ(ControlOf<controls::UI_PictureButton>("p")->GetImageBaseName(), "icon\xff_x");
    EXPECT_FLOAT_EQ(ControlOf<controls::UI_HotTextButton>("h")->GetFontSize(), 11.0f);
    EXPECT_EQ(ControlOf<controls::UI_StaticImage>("i")->GetImageName(), "pic");

    // The check size still needs a checkbox.
    EXPECT_EQ(Error("qc.NewCheckbox().GetDefaultCheckSize(qc.NewTextButton())"),
              "$$$/qelcore/utility/Error/InvalidTypeConversion=Invalid type conversion.");
}

// A group without a selection returns no value at all; otherwise the script gets a wrapper of the
// button's own type that acts on the group's child.
TEST_F(TextControlMethodsTest, SelectedRadioButtonOfAGroup)
{
    const boost::intrusive_ptr<controls::UI_RadioGroup> group(new controls::UI_RadioGroup());
    const boost::intrusive_ptr<controls::UI_RadioButton> first(new controls::UI_RadioButton());
    const boost::intrusive_ptr<controls::UI_RadioButton> second(new controls::UI_RadioButton());
    group->ChildPushBack(first);
    group->ChildPushBack(second);
    // The factory leaves the group's wrapper on the stack and the next line pops it into g, so the
    // test must stop here if nothing was made.
    ASSERT_NE(qellua::ui::LuaControlWrapperFactory(group, L), nullptr);
    lua_setglobal(L, "g");
    // Counting the results tells an empty return from a returned nil, which would count as 1.
    EXPECT_EQ(Eval("select('#', g:GetSelectedRadioButton())"), "0");
    second->SetValue(1);
    // Switching r off must show in second, which proves that r refers to that very button.
    Run("r = g:GetSelectedRadioButton() assert(r:GetValue() == true) r:SetValue(false)");
    EXPECT_EQ(second->GetValue(), 0);
    lua_getglobal(L, "r");
    // lua_getmetatable pushes nothing when it fails, and the indices below would then point at the
    // wrong values.
    ASSERT_TRUE(lua_getmetatable(L, -1));
    luaL_getmetatable(L, "qelRadioButton");
    // The stack holds r, its metatable and the registered one. Raw equality asks for the same
    // table, so a wrapper with a more general metatable would fail.
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_pop(L, 3);
}

}
