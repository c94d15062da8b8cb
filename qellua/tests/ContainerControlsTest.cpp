// Script methods of list boxes, section, splitter and overlay views, read back through the toolkit controls.
#include "qellua/tests/ControlsFixture.h"

#include "qellua/ui/LuaOverlaySubView.h"
#include "qellua/ui/WrapperFactory.h"

#include "toolkit/qelui/controls/UI_ListBox.h"
#include "toolkit/qelui/controls/UI_SectionView.h"
#include "toolkit/qelui/controls/UI_SplitterView.h"
#include "toolkit/qelui/ui/Enumerations.h"

#include <string>
#include <vector>

namespace qellua_tests {

namespace {

namespace controls = qelui::controls;
using qelui::ui::MouseEvent;
using qelui::ui::PointF;

// Sets list boxes, section, splitter and overlay views from scripts and reads the result from the
// toolkit objects, and also sends mouse events to see what scripts get told. NewListBox builds a
// list in C++, pushes it as the global "list" and counts selection callbacks in the global "told";
// Click sends the mouse events. Script item numbers start at 1 and toolkit indexes at 0, so the
// same item differs by one on the two sides.
class ContainerControlsTest : public ControlsTest {
protected:
    // A list box of three items a, b, c under the global "list"; the flag allows more than one selected item.
    controls::UI_ListBox& NewListBox(bool multipleSelection)
    {
        // The list is built here because the selection mode is a constructor argument. The local
        // pointer ends with the function; the returned reference stays valid because the wrapper
        // in the global "list" keeps the control alive.
        const boost::intrusive_ptr<controls::UI_ListBox> list(new controls::UI_ListBox(multipleSelection));
        qellua::ui::LuaControlWrapperFactory(list, L);
        lua_setglobal(L, "list");
        Run("list:AppendItem('a') list:AppendItem('b') list:AppendItem('c') told = 0 "
            "list:SetItemSelectedCallback(function() told = told + 1 end)");
        return *list;
    }

    static void Click(qelui::ui::UI_Node& node, const PointF& at, uint8_t modifiers)
    {
        // A click is a press and a release at the same point with the same modifiers.
        MouseEvent down(qelui::ui::kMouseAction_Down, at, qelui::ui::kMouseButton_Left, modifiers, 1);
        node.UI_DoMouseEvent(&node, down);
        MouseEvent up(qelui::ui::kMouseAction_Up, at, qelui::ui::kMouseButton_Left, modifiers, 1);
        node.UI_DoMouseEvent(&node, up);
    }
};

// The getter is held as a member pointer, so one loop can check flags that are read through
// different methods.
struct FlagCase {
    const char* chunk;
    bool (controls::UI_ListBox::*read)() const;
    bool expected;
};

}

TEST_F(ContainerControlsTest, ListBoxFlagsReachTheToolkit)
{
    // A missing argument does not mean the same for each setter: it turns on the focus indicator
    // and the border, but turns off empty selection and checkboxes. SetDisplayBorder also tells a
    // missing argument (true) from an explicit nil (false). The number 0 is true, as in Lua.
    const FlagCase cases[] = {
        {"list:SetIndicateFocus(false)", &controls::UI_ListBox::GetIndicateFocus, false},
        {"list:SetIndicateFocus()", &controls::UI_ListBox::GetIndicateFocus, true},
        {"list:SetSupportNoneSelected(true)", &controls::UI_ListBox::GetSupportNoneSelected, true},
        {"list:SetSupportNoneSelected()", &controls::UI_ListBox::GetSupportNoneSelected, false},
        {"list:SetDisplayBorder()", &controls::UI_ListBox::GetDisplayBorder, true},
        {"list:SetDisplayBorder(nil)", &controls::UI_ListBox::GetDisplayBorder, false},
        {"list:SetShowCheckbox(0)", &controls::UI_ListBox::GetShowCheckbox, true},
        {"list:SetShowCheckbox()", &controls::UI_ListBox::GetShowCheckbox, false},
    };
    Run("list = qc.NewListBox()");
    const controls::UI_ListBox& list = *ControlOf<controls::UI_ListBox>("list");
    // The rows share one list and run in order, so the second row of each pair has to change what
    // the first one set.
    for (const FlagCase& flag : cases) {
        SCOPED_TRACE(flag.chunk);
        Run(flag.chunk);
        EXPECT_EQ((list.*flag.read)(), flag.expected);
    }
    // The colour is packed as red, green, blue from the high byte down: FF is 255/255 = 1, 80 is
    // 128/255 and 00 is 0.
    Run("list:SetRowHeight(22.5) list:SetSelectionColor(0xFF8000)");
    EXPECT_EQ(list.GetRowHeight(), 22.5f);
    ASSERT_TRUE(list.GetSelectionColor());
    EXPECT_EQ(list.GetSelectionColor()->red, 1.0f);
    EXPECT_EQ(list.GetSelectionColor()->green, 128.0f / 255.0f);
    EXPECT_EQ(list.GetSelectionColor()->blue, 0.0f);
    Run("list:SetCustomBackgroundColor({red = 0.25, green = 0.5, blue = 0.75, alpha = 1})");
    ASSERT_TRUE(list.GetBackgroundColor());
    EXPECT_EQ(list.GetBackgroundColor()->green, 0.5f);
    EXPECT_EQ(list.GetBackgroundColor()->blue, 0.75f);
}

TEST_F(ContainerControlsTest, CheckboxStatesTruncateToClearCheckedOrMixed)
{
    // The number is truncated towards zero first, then 0 stays 0, 1 stays 1 and anything else
    // becomes 2. So 0.9 and -0.5 give 0, 1.7 gives 1, and -3 gives 2.
    const std::pair<const char*, int32_t> cases[] = {{"1.7", 1}, {"-3", 2}, {"0.9", 0}, {"2", 2}, {"-0.5", 0}};
    controls::UI_ListBox& list = NewListBox(false);
    for (const auto& [state, value] : cases) {
        SCOPED_TRACE(state);
        // Item 2 in the script is index 1 in the toolkit.
        Run(std::string("list:SetCheckboxState(2, ") + state + ")");
        EXPECT_EQ(list.GetCheckboxState(1), value);
        // The script getter returns a boolean, so the states 1 and 2 both read as true.
        EXPECT_EQ(Eval("list:GetCheckboxState(2)"), value != 0 ? "true" : "false");
    }
}

TEST_F(ContainerControlsTest, SelectionOfAManySelectionListBox)
{
    controls::UI_ListBox& list = NewListBox(true);
    // The second call passes false as its middle argument and adds to the selection instead of
    // replacing it, so indexes 0 and 2 are both selected, which are 1 and 3 in the script.
    list.SelectItem(0, true, false);
    list.SelectItem(2, false, false);
    Run("local s = list:GetSelectedItems() assert(#s == 2 and s[1] == 1 and s[2] == 3)");
    // The script's false likewise keeps the present selection, and item 2 joins as index 1.
    Run("list:SelectItem(2, false)");
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<size_t>{0, 1, 2}));
    list.DeselectAllItems();
    // The list needs a size before clicks can land on rows. With height row, the points row / 2,
    // row * 1.5 and row * 2.5 are the middles of indexes 0, 1 and 2.
    list.UI_SetLocalRectF(qelui::ui::RectF(0, 0, 100, 100));
    const float row = controls::UI_ListBox::kRowHeight;
    Click(list, PointF(50, row / 2), 0);
    Click(list, PointF(50, row * 2.5f), qelui::ui::kModKey_Command);
    Run("local s = list:GetSelectedItems() assert(#s == 2 and s[1] == 1 and s[2] == 3)");
    // Shift selects the range from the item clicked last, index 2, to index 1 and drops index 0.
    Click(list, PointF(50, row * 1.5f), qelui::ui::kModKey_Shift);
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<size_t>{1, 2}));
    // Seven steps above change the selection but the count is 4, so not each change reaches the
    // script function.
    EXPECT_EQ(Eval("told"), "4");
}

TEST_F(ContainerControlsTest, SplitDirectionAndDrawPolicyAreNormalised)
{
    // The direction is compared with zero, not truncated: 0.5 means stacked, while -0.0 equals 0
    // and means side by side. The draw policy keeps its low byte, so 0x1FF becomes 0xFF and -2
    // becomes 0xFE.
    Run("split = qc.NewSplitterView() split:SetSplitDirection(0.5) section = qc.NewSectionView() "
        "section:SetDrawPolicy(0x1FF)");
    EXPECT_EQ(ControlOf<controls::UI_SplitterView>("split")->GetSplitDirection(), controls::UI_SplitterView::kStacked);
    EXPECT_EQ(ControlOf<controls::UI_SectionView>("section")->GetDrawPolicy(), 0xFF);
    Run("split:SetSplitDirection(-0.0) section:SetDrawPolicy(-2)");
    EXPECT_EQ(ControlOf<controls::UI_SplitterView>("split")->GetSplitDirection(),
              controls::UI_SplitterView::kSideBySide);
    EXPECT_EQ(ControlOf<controls::UI_SectionView>("section")->GetDrawPolicy(), 0xFE);
}

// The toolkit calls the functions while scripts run; each call leaves the main state's stack as it found it.
TEST_F(ContainerControlsTest, CallbacksLeaveTheStackAsTheyFoundIt)
{
    // Both functions are awkward on purpose: the first returns two values too many and the second
    // raises.
    Run("split = qc.NewSplitterView() split:SetSplitValidationFunction(function(p) return p / 2, 1, 2 end) "
        "section = qc.NewSectionView() section:AddOpenedStateChangedCallback(function() error('no') end)");
    auto& split = *ControlOf<controls::UI_SplitterView>("split");
    auto& section = *ControlOf<controls::UI_SectionView>("section");
    split.UI_SetLocalRectF(qelui::ui::RectF(0, 0, 106, 50));
    const int top = lua_gettop(L);
    split.DragMoved(MouseEvent(qelui::ui::kMouseAction_Move, PointF(60, 10)));
    section.SetOpened(false);
    EXPECT_EQ(lua_gettop(L), top);
    // The drag to x = 60 arrives as 0.6, which fits 100 usable units of the 106 wide view, and the
    // function halves it. Only its first result is used.
    EXPECT_EQ(split.GetSplitPercentage(), 0.3f);
    // The section stays closed although its callback raised.
    EXPECT_FALSE(section.GetOpened());
}

TEST_F(ContainerControlsTest, OverlayIsMouseTransparentAndHandlesNoMouseEvent)
{
    // The bound function would set a global if it were called, so a nil "handled" later shows that
    // the event never got to the script.
    Run("overlay = qc.NewOverlaySubView() "
        "overlay:BindQelOperation('uiMouseEvent', function() handled = true return true end)");
    auto& overlay = *ControlOf<qellua::ui::LuaOverlaySubView>("overlay");
    EXPECT_TRUE(overlay.UI_GetStateFlags() & qelui::ui::kNodeState_MouseTransparent);
    overlay.UI_SetLocalRectF(qelui::ui::RectF(0, 0, 50, 50));
    MouseEvent down(qelui::ui::kMouseAction_Down, PointF(5, 5), qelui::ui::kMouseButton_Left, 0, 1);
    // The event is sent straight to the overlay, bypassing the hit test, and is still refused.
    EXPECT_FALSE(overlay.UI_DoMouseEvent(&overlay, down));
    EXPECT_EQ(Eval("handled"), "nil");
    // The point lies inside the 50 by 50 overlay, yet the search finds nothing, so a click there
    // is free to go to what lies beneath.
    EXPECT_EQ(overlay.UI_FindNodeAt(PointF(5, 5)), nullptr);
}

}
