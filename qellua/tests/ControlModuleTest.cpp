// The controls module: its opening, constants and what its constructors hand the toolkit.
#include "qellua/tests/ControlsFixture.h"

#include "qellua/ui/ControlUserData.h"
#include "qellua/ui/ControlsModule.h"

#include "toolkit/qelui/controls/UI_PictureButton.h"
#include "toolkit/qelui/controls/UI_ScrollView.h"
#include "toolkit/qelui/controls/UI_Slider.h"
#include "toolkit/qelui/controls/UI_StaticImage.h"
#include "toolkit/qelui/controls/UI_TextEdit.h"

#include <string>

namespace qellua_tests {

namespace controls = qelui::controls;

using ControlModuleTest = ControlsTest;

TEST_F(ControlModuleTest, OpeningAgainLeavesTheModuleTableAndRegistersNothing)
{
    // Taking a constructor out marks the table: registering again would put it back. The second
    // require returns the same table.
    Run("qc.NewCheckbox = nil; assert(require 'qellua.qelcontrols' == qc)");
    const int top = lua_gettop(L);
    // Calling the opening function directly goes past the cache of require. It must notice the
    // existing module itself and push that one table as its single result.
    ASSERT_EQ(qellua::ui::OpenControlsModule(L), 1);
    EXPECT_EQ(lua_gettop(L), top + 1);
    lua_getglobal(L, "qc");
    // The global is at -1 and the opening's result at -2. A raw comparison checks that they are
    // the same table, with no metamethod involved.
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, top);
    // Still nil, so the opening did not fill the table a second time.
    EXPECT_EQ(Eval("qc.NewCheckbox"), "nil");
}

TEST_F(ControlModuleTest, ConstantsAndChangeMessages)
{
    // Scripts may compare against these numbers, so the values themselves are checked and not just
    // that the names exist. The change messages live in a table in the Lua registry, not in the
    // module.
    Run("local r = debug.getregistry().interactiveChangeMessage "
        "assert(r.beginChange == 0 and r.continueChange == 1 and r.finishChange == 2 and r.cancelChange == 3) "
        "assert(qc.SliderDirection_X_POINTER_UP_AND_DOWN == 3 and qc.SliderDirection_Y_POINTER_LEFT_AND_RIGHT == 7) "
        "assert(qc.EditTextFlag_Password == 32 and qc.ScrollBarFlag_NoIncDecButtons == 8) "
        "assert(qc.kControlAlignment_Default == 0 and qc.kControlAlignment_BottomRight == 2)");
}

TEST_F(ControlModuleTest, ConstructorsHandTheirArgumentsToTheToolkit)
{
    // The password box gets 32, the value of EditTextFlag_Password. The font size is the third
    // argument of NewTextEdit, which is why the other boxes pass two zeros first.
    Run("slider = qc.NewSlider(qc.SliderDirection_X_POINTER_UP_AND_DOWN, true) plainSlider = qc.NewSlider() "
        "password = qc.NewTextEdit(32) sized = qc.NewTextEdit(0, 0, 17.5) unsized = qc.NewTextEdit(0, 0, 0) "
        "negative = qc.NewTextEdit(0, 0, -3) "
        "searchOnly = qc.NewSearchBox(true) withHistory = qc.NewSearchBox(false, true) "
        "image = qc.NewStaticImage() named = qc.NewStaticImage('icon') button = qc.NewPictureButton('tool')");
    // The direction constant used above has the value 3. The slider made without arguments gets
    // direction 0.
    EXPECT_EQ(ControlOf<controls::UI_Slider>("slider")->GetDirection(), 3);
    EXPECT_TRUE(ControlOf<controls::UI_Slider>("slider")->GetFlag());
    EXPECT_EQ(ControlOf<controls::UI_Slider>("plainSlider")->GetDirection(), 0);
    EXPECT_TRUE(ControlOf<controls::UI_TextEdit>("password")->IsPassword());
    EXPECT_FLOAT_EQ(ControlOf<controls::UI_TextEdit>("sized")->GetFontSize(), 17.5f);
    // The password box was given no font size, so its size serves as the reference for the two
    // below: 0 and -3 both mean that no size was asked for.
    const float themeSize = ControlOf<controls::UI_TextEdit>("password")->GetFontSize();
    EXPECT_FLOAT_EQ(ControlOf<controls::UI_TextEdit>("unsized")->GetFontSize(), themeSize);
    EXPECT_FLOAT_EQ(ControlOf<controls::UI_TextEdit>("negative")->GetFontSize(), themeSize);
    const auto* searchOnly = ControlOf<controls::UI_SearchBox>("searchOnly");
    // The first argument makes the box incremental. The second switches on search history and
    // saved searches together, and leaving it out keeps both off.
    EXPECT_TRUE(searchOnly->IsIncremental());
    EXPECT_FALSE(searchOnly->GetSearchHistory());
    EXPECT_FALSE(searchOnly->GetSavedSearch());
    EXPECT_TRUE(ControlOf<controls::UI_SearchBox>("withHistory")->GetSearchHistory());
    EXPECT_TRUE(ControlOf<controls::UI_SearchBox>("withHistory")->GetSavedSearch());
    // Without a name the image gets an empty one; the constructor does not raise.
    EXPECT_EQ(ControlOf<controls::UI_StaticImage>("image")->GetImageName(), "");
    EXPECT_EQ(ControlOf<controls::UI_StaticImage>("named")->GetImageName(), "icon");
    EXPECT_EQ(ControlOf<controls::UI_PictureButton>("button")->GetImageBaseName(), "tool");
}

// Without a sub view given, the scroll view makes its own content.
TEST_F(ControlModuleTest, AScrollViewTakesOnlyASubViewAsContent)
{
    // Three contents are tried: a sub view, a control that is not a sub view, and a sub view whose
    // node has been released. The last two are still control userdata, so they raise nothing.
    Run("content = qc.NewSubView() withContent = qc.NewScrollView(0, content) "
        "window = qc.NewPopupViewContainer() withWindow = qc.NewScrollView(qc.ScrollBarFlag_Scroll_X, window) "
        "released = qc.NewSubView() released:Release() withReleased = qc.NewScrollView(0, released)");
    // The pointers are equal, so the scroll view holds the given node itself and not a copy.
    EXPECT_EQ(ControlOf<controls::UI_ScrollView>("withContent")->GetContentView(),
              ControlOf<qelui::ui::UI_SubView>("content"));
    // Both conditions are needed: the view has content, and that content is not the refused
    // window.
    const qelui::ui::UI_Node* ownContent = ControlOf<controls::UI_ScrollView>("withWindow")->GetContentView();
    EXPECT_NE(ownContent, nullptr);
    EXPECT_NE(ownContent, ControlOf<qelui::ui::UI_Node>("window"));
    EXPECT_NE(ControlOf<controls::UI_ScrollView>("withReleased")->GetContentView(), nullptr);
    // An explicit nil is not the same as leaving the argument out. NewScrollView() works, but nil
    // is checked as a control and raises.
    EXPECT_EQ(Error("qc.NewScrollView(0, nil)"), "Bad user data");
}

TEST_F(ControlModuleTest, AHeaderRowNeedsATree)
{
    // Counting with select tells no result at all from a returned nil, which would count as 1.
    EXPECT_EQ(Eval("select('#', qc.NewMultiColumnTreeHeaderRow())"), "0");
    // Any control that is not a tree fails the conversion, while a number already fails as
    // userdata.
    EXPECT_EQ(Error("qc.NewMultiColumnTreeHeaderRow(qc.NewSubView())"),
              "$$$/qelcore/utility/Error/InvalidTypeConversion=Invalid type conversion.");
    EXPECT_EQ(Error("qc.NewMultiColumnTreeHeaderRow(42)"), "Bad user data");
}

TEST_F(ControlModuleTest, EveryConstructorGivesAControlOfItsClass)
{
    // Each constructor must work without arguments. The metatable is compared by identity with the
    // registry entry, whose name can differ from the constructor's, as with NewTextEdit and
    // qelEditText. The name passed to assert tells which pair failed. An unknown layout gives no
    // value instead of an error.
    Run("local r = debug.getregistry() "
        "for name, metatable in pairs{NewCheckbox = 'qelCheckbox', NewRadioButton = 'qelRadioButton', "
        "  NewPictureButton = 'qelUI_PictureButton', NewSearchBox = 'qelSearchBox', "
        "  NewHotTextButton = 'qelHotTextButton', NewHotTextNumber = 'qelHotTextNumber', NewKnob = 'qelKnob', "
        "  NewListBox = 'qelListBox', NewProgressBar = 'qelProgressBar', NewStaticText = 'qelStaticText', "
        "  NewTextButton = 'qelUI_TextButton', NewDisclosureTriangleButton = 'qelUI_DisclosureTriangleButton', "
        "  NewSubView = 'qelSubView', NewPopupViewContainer = 'qelOS_Window', NewScrollView = 'qelScrollView', "
        "  NewOverlaySubView = 'qelOverlaySubView', "
        "  NewPopup = 'qelUI_Popup', NewSplitterView = 'qelSplitterView', NewArrangementView = 'qelArrangementView', "
        "  NewSectionView = 'qelSectionView', NewStaticImage = 'qelUI_StaticImage', NewTextEdit = 'qelEditText', "
        "  NewDivider = 'qelDivider', NewScrollBar = 'qelUI_ScrollBar', NewSlider = 'qelUI_Slider', "
        "  NewNumberEdit = 'qelNumberEdit', NewButtonBar = 'qelButtonBar'} do "
        "  assert(getmetatable(qc[name]()) == r[metatable], name) "
        "end "
        "assert(select('#', qc.LoadControlsFromXml('NoSuchLayout')) == 0)");
}

}
