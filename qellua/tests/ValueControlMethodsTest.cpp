// Script methods of knobs, number edits, hot-text numbers, progress bars and scroll bars: what each call leaves in
// the control, read back through the getters or the toolkit.
#include "qellua/tests/ControlsFixture.h"

#include "toolkit/qelui/controls/UI_HotTextNumber.h"
#include "toolkit/qelui/controls/UI_StaticText.h"
#include "toolkit/qelui/controls/UI_TextEdit.h"

#include <string>

namespace qellua_tests {

namespace {

namespace controls = qelui::controls;

class ValueControlMethodsTest : public ControlsTest {
protected:
    // The helper "show" counts with select('#', ...), so nil results and trailing ones are kept:
    // show(nil, 1) gives "nil 1". The extra parentheses cut select(i, ...) to a single value, as
    // it otherwise returns everything from i on.
    void SetUp() override
    {
        ControlsTest::SetUp();
        // Every result of a call as text, blank-separated; "" for none.
        Run("function show(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
            "return table.concat(t, ' ') end");
    }
};

}

TEST_F(ValueControlMethodsTest, ValuesBoundsAndPairsAsScriptsSeeThem)
{
    // Progress counts keep the low 32 bits: -1 reads back as 4294967295 and 2^32 + 7 as 7. The
    // scroll bar pair 10 and 30 spans 20, so within the extent 0 to 100 its first value can go no
    // higher than 80. Scrolling by 5.9 lines moves it by 5, to 15 and 35. One page back from 10
    // would pass the start, so the pair stops at 0 and keeps its span, giving 0 and 20.
    const ScriptCase cases[] = {
        // Number edits take whole bounds; hot-text numbers take them as given.
        {"number edit minimum truncated",
         "c = qc.NewNumberEdit() c:SetDecimalPlaces(2) c:SetMinValue(0.5) c:SetValue(0.25)", "c:GetValue()", "0.25"},
        {"number edit negative minimum truncated toward zero",
         "c = qc.NewNumberEdit() c:SetMinValue(-2.7) c:SetValue(-5)", "c:GetValue()", "-2"},
        {"number edit maximum truncated", "c = qc.NewNumberEdit() c:SetMaxValue(2.7) c:SetValue(5)", "c:GetValue()",
         "2"},
        {"hot-text number minimum kept", "c = qc.NewHotTextNumber() c:SetDecimalPlaces(2) c:SetMinValue(0.5) "
         "c:SetNumericValue(0.25)", "c:GetNumericValue()", "0.5"},
        {"hot-text number maximum kept", "c = qc.NewHotTextNumber() c:SetDecimalPlaces(1) c:SetMaxValue(2.5) "
         "c:SetNumericValue(9)", "c:GetNumericValue()", "2.5"},
        {"number edit value unchanged", "c = qc.NewNumberEdit() c:SetDecimalPlaces(3) c:SetValue(1.125)",
         "c:GetValue()",
         "1.125"},
        {"number edit integer truncated", "c = qc.NewNumberEdit() c:SetIntValue(-2.9)",
         "show(c:GetIntValue(), c:GetValue())",
         "-2 -2"},
        {"number edit decimal places truncated", "c = qc.NewNumberEdit() c:SetDecimalPlaces(1.9) c:SetValue(1.26)",
         "c:GetValue()", "1.3"},
        {"hot-text increment", "c = qc.NewHotTextNumber() c:SetIncrement(0.25)", "c:GetIncrement()", "0.25"},
        {"hot-text numeric input defaults to true", "c = qc.NewHotTextNumber() c:SetNumericInput(false) "
         "c:SetNumericInput()", "c:GetNumericInput()", "true"},
        {"hot-text numeric input off", "c = qc.NewHotTextNumber() c:SetNumericInput(nil)", "c:GetNumericInput()",
         "false"},
        {"hot-text not editing", "c = qc.NewHotTextNumber()", "c:IsEditingInPlace()", "false"},
        {"knob within its bounds", "c = qc.NewKnob() c:SetMinValue(-1) c:SetMaxValue(3) c:SetNumericValue(5)",
         "c:GetNumericValue()", "3"},
        {"knob ignores not a number", "c = qc.NewKnob() c:SetNumericValue(0.5) c:SetNumericValue(0 / 0)",
         "c:GetNumericValue()", "0.5"},
        // Progress counts are whole and unsigned.
        {"progress", "c = qc.NewProgressBar() c:SetProgress(3, 10)", "show(c:GetProgress())", "3 10"},
        {"progress truncated", "c = qc.NewProgressBar() c:SetProgress(3.9, 10.99)", "show(c:GetProgress())", "3 10"},
        {"progress low 32 bits", "c = qc.NewProgressBar() c:SetProgress(-1, 2^32 + 7)", "show(c:GetProgress())",
         "4294967295 7"},
        {"progress setter gives nothing", "c = qc.NewProgressBar()", "show(c:SetProgress(1, 2))", ""},
        // Scroll bars hold a pair within an extent.
        {"scroll bar pair", "c = qc.NewScrollBar() c:SetExtent(0, 100) c:SetNumericValuePair(10, 30)",
         "show(c:GetNumericValuePair())", "10 30"},
        {"scroll bar range leaves room for the span", "c = qc.NewScrollBar() c:SetExtent(0, 100) "
         "c:SetNumericValuePair(10, 30)", "show(c:GetValueRange())", "0 80"},
        {"scroll bar extent", "c = qc.NewScrollBar() c:SetExtent(-5, 50.5)", "show(c:GetExtent())", "-5 50.5"},
        {"scroll bar lines", "c = qc.NewScrollBar() c:SetExtent(0, 100) c:SetNumericValuePair(10, 30) "
         "c:DoScroll(false, false, 5.9)", "show(c:GetNumericValuePair())", "15 35"},
        {"scroll bar pages", "c = qc.NewScrollBar() c:SetExtent(0, 100) c:SetNumericValuePair(10, 30) "
         "c:DoScroll(true, false, -1)", "show(c:GetNumericValuePair())", "0 20"},
        {"scroll bar pair setter gives nothing", "c = qc.NewScrollBar()", "show(c:SetNumericValuePair(0, 1))", ""},
        {"scroll bar extent setter gives nothing", "c = qc.NewScrollBar()", "show(c:SetExtent(0, 2))", ""},
        {"scroll bar default size shared", "c = qc.NewScrollBar(qc.ScrollBarFlag_Scroll_Y)",
         "c:GetDefaultSize() == qc.NewScrollBar(2):GetDefaultSize()", "true"},
        {"slider directions kept", "c = qc.NewSlider(qc.SliderDirection_Y_POINTER_RIGHT) c:SetExtent(0, 10) "
         "c:SetNumericValue(20)", "c:GetNumericValue()", "10"},
    };
    // Among these rows an absent argument and an explicit nil differ: SetNumericInput() on a
    // hot-text number means true, SetNumericInput(nil) means false. A knob given 0 / 0 keeps its
    // former 0.5, since not a number cannot be placed between bounds.
    CheckScriptCases(cases);
}

// What scripts cannot read back: the toolkit's own fields.
TEST_F(ValueControlMethodsTest, AlignmentNamesFlagsAndFormat)
{
    struct AlignmentCase {
        const char* text;
        int32_t alignment;
    };
    // Names match exactly: "Right" with a capital and "right " with a blank count as unknown.
    // Unknown names give the top left, the same as "left".
    const AlignmentCase alignments[] = {
        {"right", controls::kControlAlignment_BottomRight}, {"center", controls::kControlAlignment_Center},
        {"Right", controls::kControlAlignment_TopLeft},     {"left", controls::kControlAlignment_TopLeft},
        {"centre", controls::kControlAlignment_TopLeft},    {"right ", controls::kControlAlignment_TopLeft},
    };
    Run("h = qc.NewHotTextNumber()");
    // The reference points into the control held by the script global "h", which therefore has to
    // stay set while it is used.
    auto& hot = *ControlOf<controls::UI_HotTextNumber>("h");
    for (const AlignmentCase& test : alignments) {
        SCOPED_TRACE(test.text);
        // Four rows expect the top left, so without this reset a call that wrote nothing could
        // pass on the alignment left by the row before. -1 is none of the expected values.
        hot.SetAlignment(-1);
        Run(std::string("h:SetAlignment('") + test.text + "')");
        EXPECT_EQ(hot.GetAlignment(), test.alignment);
    }
    Run("h:SetCustomFontSize(13.5)");
    EXPECT_FLOAT_EQ(hot.GetFontSize(), 13.5f);

    // A number edit's flags are false when absent, where the hot-text number's are true.
    Run("n = qc.NewNumberEdit() n:SetUseErrorState(true) n:SetNumericInput()");
    auto& edit = *ControlOf<controls::UI_NumberEdit>("n");
    EXPECT_FALSE(edit.GetNumericInput());
    EXPECT_TRUE(edit.GetUseErrorState());
    // Both flags are turned round from the state above: the missing argument has to switch the
    // error state off again, and the number 1 counts as true, as in Lua itself.
    Run("n:SetUseErrorState() n:SetNumericInput(1)");
    EXPECT_FALSE(edit.GetUseErrorState());
    EXPECT_TRUE(edit.GetNumericInput());
    // Only the low 16 bits are kept: 0x12345 loses its leading 1 and leaves 0x2345, and -1, with
    // all bits set, leaves 0xffff.
    Run("n:SetFormatFlags(0x12345)");
    EXPECT_EQ(edit.GetFormatFlags(), 0x2345);
    Run("n:SetFormatFlags(-1)");
    EXPECT_EQ(edit.GetFormatFlags(), 0xffff);
    // The number edit's own table replaces the text edit's methods of the same name.
    Run("n:SetValue(7) assert(n:GetValue() == 7 and n:GetStringValue() == '7')");
}

TEST_F(ValueControlMethodsTest, ArgumentAndClassErrors)
{
    // The message reaches scripts with its key in front of the default text, so the whole string
    // is compared.
    const std::string conversion = "$$$/qelcore/utility/Error/InvalidTypeConversion=Invalid type conversion.";
    // Taking the function from one control with a dot and passing another control as self is how a
    // script can reach a method with the wrong class.
    EXPECT_EQ(Error("qc.NewScrollBar().GetDefaultSize(qc.NewSlider())"), conversion);
    EXPECT_EQ(Error("qc.NewKnob().SetNumericValue(qc.NewHotTextNumber(), 1)"), conversion);
    // The hot-text number's table does not take a number edit, though both are number fields.
    EXPECT_EQ(Error("qc.NewHotTextNumber().SetMinValue(qc.NewNumberEdit(), 1)"), conversion);
    // Method calls count arguments after self.
    EXPECT_NE(Error("qc.NewProgressBar():SetProgress(1)").find("bad argument #2 to 'SetProgress'"), std::string::npos);
    // The pair's second value is argument 2 because the colon call leaves self out of the count.
    EXPECT_NE(Error("qc.NewScrollBar():SetNumericValuePair(1, 'x')").find("bad argument #2 to 'SetNumericValuePair'"),
              std::string::npos);
    EXPECT_NE(Error("qc.NewHotTextNumber():SetAlignment()").find("bad argument #1 to 'SetAlignment'"),
              std::string::npos);
    // A plain table is no userdata at all, and gets another message than a control of the wrong
    // class.
    EXPECT_EQ(Error("qc.NewKnob().SetMinValue({}, 1)"), "Bad user data");
    // A released control answers nothing and reads no argument.
    Run("k = qc.NewKnob() k:Release() assert(select('#', k:GetNumericValue()) == 0) k:SetMinValue()");
}

}
