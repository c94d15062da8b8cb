// One row per wrapper class: a node of the toolkit class pushes through the factory with its class's metatable,
// which holds exactly the methods of its chain.
#include "qellua/tests/BindingsFixture.h"

#include "qellua/ui/ControlUserData.h"
#include "qellua/ui/LuaMultiColumnTree.h"
#include "qellua/ui/LuaOverlaySubView.h"
#include "qellua/ui/LuaUI_TabWell.h"
#include "qellua/ui/MethodTables.h"
#include "qellua/ui/WrapperFactory.h"

#include "toolkit/qelui/controls/UI_Button.h"
#include "toolkit/qelui/controls/UI_ButtonBar.h"
#include "toolkit/qelui/controls/UI_Checkbox.h"
#include "toolkit/qelui/controls/UI_HotText.h"
#include "toolkit/qelui/controls/UI_HotTextNumber.h"
#include "toolkit/qelui/controls/UI_Knob.h"
#include "toolkit/qelui/controls/UI_ListBox.h"
#include "toolkit/qelui/controls/UI_PictureButton.h"
#include "toolkit/qelui/controls/UI_Popup.h"
#include "toolkit/qelui/controls/UI_ProgressBar.h"
#include "toolkit/qelui/controls/UI_ScrollBar.h"
#include "toolkit/qelui/controls/UI_ScrollView.h"
#include "toolkit/qelui/controls/UI_SectionView.h"
#include "toolkit/qelui/controls/UI_Slider.h"
#include "toolkit/qelui/controls/UI_SplitterView.h"
#include "toolkit/qelui/controls/UI_StaticImage.h"
#include "toolkit/qelui/controls/UI_StaticText.h"
#include "toolkit/qelui/controls/UI_TabWell.h"
#include "toolkit/qelui/controls/UI_TextEdit.h"
#include "toolkit/qelui/tree/UI_MultiColumnTreeHeaderRow.h"
#include "toolkit/qelui/ui/OS_Window.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace qellua_tests {

namespace {

namespace controls = qelui::controls;
namespace ui = qellua::ui;
using qelui::ui::UI_NodeP;

// The links of a chain beyond the node methods, which every chain starts with.
enum Links : unsigned {
    // Each link is a bit of its own, so a row can combine links with | and ChainNames can test
    // them one by one. A new link needs the next free power of two and a matching branch in
    // ChainNames, otherwise its methods are missing from the expected set.
    kSubView = 1,
    kControlView = 2,
    kInteractive = 4,
    kText = 8,
    kTextEdit = 16,
    kButton = 32,
    kPopup = 64,
    kSearchBox = 128,
    kSlider = 256,
    kHeaderRow = 512,
    kTree = 1024,
    kListBox = 2048,
    kListBoxItem = 4096,
    kSectionView = 8192,
    kSplitterView = 16384,
    kArrangementView = 32768,
    kOverlaySubView = 65536,
};
// These sums follow the toolkit's inheritance: an interactive control is also a control view and a
// sub view, and a button is all of these. Using them keeps a row from leaving out a link in the
// middle.
constexpr unsigned kControl = kSubView | kControlView;
constexpr unsigned kInteractiveControl = kControl | kInteractive;
constexpr unsigned kButtonControl = kInteractiveControl | kButton;

// A row says how to make a node, which registered metatable it must get, and which names that
// table must hold. The expected names are the sum of links, own and constants.
struct ClassCase {
    const char* name;
    std::function<UI_NodeP()> make;
    const char* metatable;
    unsigned links;
    // The class's own tables, and the names of the constants it sets beside its methods.
    std::vector<const luaL_Reg*> own = {};
    // Only the names are compared in this file, not the values of the constants.
    std::vector<const char*> constants = {};
};

// This works for classes that can be built without arguments. Where the constructor takes one, as
// for the tree header row, the row writes out its own lambda.
template <typename Node>
std::function<UI_NodeP()> Make()
{
    return [] { return UI_NodeP(new Node()); };
}

// The table is built once, on the first call, and lives until the program ends, so the returned
// reference stays valid.
const std::vector<ClassCase>& Cases()
{
    // Shared by the two tab well rows: the script class and the toolkit's own class push with the
    // same metatable, so both must show the same constants.
    const std::vector<const char*> tabActions = {
        "kTabItemAction_Click", "kTabItemFrameDrag_Click", "kTabItemAction_Close", "kTabItemAction_MultipanedPopup",
        "kTabItemAction_FlyoutMenu", "kTabItemAction_FrameDrag", "kTabItemAction_BecomeFrontmost",
        "kTabItemAction_BecomeNonFrontmost", "kTabItemAction_ToggleLock", "kTabItemAction_ContextMenu",
        "kTabItemAction_WheelScroll"};
    // Some rows differ from what the class names suggest. The radio button takes no button link,
    // only the interactive and text ones. Windows have no links at all, just the node methods and
    // their own table, and the popup view container uses the window's metatable. The disclosure
    // triangle lists the text button's table as well as its own, because own tables are not
    // inherited from another row.
    static const std::vector<ClassCase> cases = {
        {"plain node", Make<qelui::ui::UI_Node>(), "qelUINode", 0},
        {"sub view", Make<qelui::ui::UI_SubView>(), "qelSubView", kSubView},
        {"overlay sub view", Make<qellua::ui::LuaOverlaySubView>(), "qelOverlaySubView", kSubView | kOverlaySubView},
        {"arrangement view", Make<qelui::ui::UI_ArrangementView>(), "qelArrangementView", kSubView | kArrangementView},
        {"section view", Make<controls::UI_SectionView>(), "qelSectionView", kSubView | kSectionView},
        {"splitter view", Make<controls::UI_SplitterView>(), "qelSplitterView", kSubView | kSplitterView},
        {"control view", Make<controls::UI_ControlView>(), "qelControlView", kControl},
        {"interactive control", Make<controls::UI_InteractiveControlView>(), "qelInteractiveControlView",
         kInteractiveControl},
        {"button", Make<controls::UI_Button>(), "qelButton", kButtonControl},
        {"picture button", Make<controls::UI_PictureButton>(), "qelUI_PictureButton", kButtonControl,
         {ui::pictureButtonMethods}},
        {"text button", Make<controls::UI_TextButton>(), "qelUI_TextButton", kButtonControl | kText,
         {ui::textButtonMethods}},
        {"disclosure triangle", Make<controls::UI_DisclosureTriangleButton>(), "qelUI_DisclosureTriangleButton",
         kButtonControl | kText, {ui::textButtonMethods, ui::disclosureButtonMethods}},
        {"checkbox", Make<controls::UI_Checkbox>(), "qelCheckbox", kButtonControl | kText, {ui::checkboxMethods}},
        {"radio button", Make<controls::UI_RadioButton>(), "qelRadioButton", kInteractiveControl | kText,
         {ui::radioButtonMethods}},
        {"popup", Make<controls::UI_Popup>(), "qelUI_Popup", kButtonControl | kText | kPopup},
        {"radio group", Make<controls::UI_RadioGroup>(), "qelRadioGroup", kControl, {ui::radioGroupMethods}},
        {"static image", Make<controls::UI_StaticImage>(), "qelUI_StaticImage", kControl, {ui::staticImageMethods}},
        {"progress bar", Make<controls::UI_ProgressBar>(), "qelProgressBar", kControl, {ui::progressBarMethods}},
        {"divider", Make<controls::UI_Divider>(), "qelDivider", kControl},
        {"button bar", Make<controls::UI_ButtonBar>(), "qelButtonBar", kControl, {ui::buttonBarMethods}},
        {"static text", Make<controls::UI_StaticText>(), "qelStaticText", kControl | kText, {ui::staticTextMethods}},
        {"text edit", Make<controls::UI_TextEdit>(), "qelEditText", kInteractiveControl | kText | kTextEdit},
        {"search box", Make<controls::UI_SearchBox>(), "qelSearchBox", kInteractiveControl | kText | kTextEdit | kSearchBox},
        {"number edit", Make<controls::UI_NumberEdit>(), "qelNumberEdit", kInteractiveControl | kText | kTextEdit,
         {ui::numberEditMethods}},
        {"hot text number", Make<controls::UI_HotTextNumber>(), "qelHotTextNumber", kInteractiveControl | kText,
         {ui::hotTextNumberMethods}},
        {"hot text button", Make<controls::UI_HotTextButton>(), "qelHotTextButton", kInteractiveControl | kText,
         {ui::hotTextButtonMethods}},
        {"knob", Make<controls::UI_Knob>(), "qelKnob", kInteractiveControl, {ui::knobMethods}},
        {"slider", Make<controls::UI_Slider>(), "qelUI_Slider", kInteractiveControl | kSlider},
        {"scroll bar", Make<controls::UI_ScrollBar>(), "qelUI_ScrollBar", kInteractiveControl, {ui::scrollBarMethods}},
        {"scroll view", Make<controls::UI_ScrollView>(), "qelScrollView", kInteractiveControl, {ui::scrollViewMethods}},
        {"list box", Make<controls::UI_ListBox>(), "qelListBox", kInteractiveControl | kListBox},
        {"list box item", Make<controls::UI_ListBoxItem>(), "qelUI_ListBoxItem", kInteractiveControl | kListBoxItem},
        {"tree header row", [] { return UI_NodeP(new controls::UI_MultiColumnTreeHeaderRow(nullptr)); },
         "qelMultiColumnTreeHeaderRow", kInteractiveControl | kText | kHeaderRow},
        {"multi-column tree", Make<qellua::ui::LuaMultiColumnTree>(), "Qel.MultiColumnTree", kSubView | kTree},
        {"window", Make<qelui::ui::OS_Window>(), "qelOS_Window", 0, {ui::windowMethods}},
        {"popup view container", Make<qelui::ui::OS_PopupViewContainer>(), "qelOS_Window", 0, {ui::windowMethods}},
        {"tab well", [] { return UI_NodeP(new ui::LuaUI_TabWell()); }, "qelTabWell", kSubView, {ui::tabWellMethods},
         tabActions},
        {"toolkit tab well", [] { return UI_NodeP(new controls::UI_TabWell(nullptr)); }, "qelTabWell", kSubView,
         {ui::tabWellMethods}, tabActions},
    };
    return cases;
}

void AddNames(std::set<std::string>& names, const luaL_Reg* methods)
{
    // A luaL_Reg array ends with an entry whose name is null, and the loop depends on that end
    // mark. Names go into a set, so a method that a later table defines again counts once.
    for (; methods->name; ++methods)
        names.insert(methods->name);
}

// Builds the expected keys from the real method tables, so a method added to one of them needs no
// change here, while a whole new table does. With links 0 the result is "__index" plus the two
// node tables; kControl adds the sub view table and both control view tables.
std::set<std::string> ChainNames(unsigned links)
{
    using namespace qellua::ui;
    std::set<std::string> names{"__index"};
    AddNames(names, nodeMethods);
    AddNames(names, nodeBindingMethods);
    if (links & kSubView)
        AddNames(names, subViewMethods);
    // A control view brings two tables, its methods and its notification methods, and both belong
    // to the one link.
    if (links & kControlView) {
        AddNames(names, controlViewMethods);
        AddNames(names, controlViewNotificationMethods);
    }
    if (links & kInteractive)
        AddNames(names, interactiveControlViewMethods);
    if (links & kText)
        AddNames(names, textControlBaseMethods);
    if (links & kTextEdit)
        AddNames(names, textEditMethods);
    if (links & kButton)
        AddNames(names, buttonMethods);
    if (links & kPopup)
        AddNames(names, popupMethods);
    if (links & kSearchBox)
        AddNames(names, searchBoxMethods);
    if (links & kSlider)
        AddNames(names, sliderMethods);
    if (links & kListBox)
        AddNames(names, listBoxMethods);
    if (links & kListBoxItem)
        AddNames(names, listBoxItemMethods);
    if (links & kSectionView)
        AddNames(names, sectionViewMethods);
    if (links & kSplitterView)
        AddNames(names, splitterViewMethods);
    if (links & kArrangementView)
        AddNames(names, arrangementViewMethods);
    if (links & kOverlaySubView)
        AddNames(names, overlaySubViewMethods);
    if (links & kHeaderRow)
        AddNames(names, headerRowMethods);
    if (links & kTree) {
        AddNames(names, treeRowMethods);
        AddNames(names, treeViewMethods);
        AddNames(names, treeOperationMethods);
        // The tree's constants are not in any of the method tables added here, so they are listed
        // by hand. A constant added to the tree's metatable must be added here too, or the
        // comparison reports it as unexpected.
        for (const char* constant :
             {"mctDrawCell", "mctRowVisibilityChanged", "mctRowDisclosureChanged", "mctRowOpenStateChanged",
              "mctSelectionChanged", "mctSelectedRowsBeingDragged", "mctRowSortingFunction", "mctCellSortDataFunction",
              "mctColumnResized", "mctDropSupport", "mctRowSingleClickDown", "mctRowSingleClickUp",
              "mctRowDoubleClick", "kDropAction_DragEnter", "kDropAction_DragOver", "kDropAction_DragLeave",
              "kDropAction_Drop"})
            names.insert(constant);
    }
    return names;
}

// Expects the table at the top of the stack and leaves the stack as it was, because the last
// lua_next pops the key and pushes nothing.
std::set<std::string> KeysOfTableOnTop(lua_State* L)
{
    std::set<std::string> keys;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        // Dropping the value leaves the key on top, where both lua_tostring and the next lua_next
        // need it. Keys must be strings already: lua_tostring turns a number key into a string in
        // place, which upsets the traversal.
        lua_pop(L, 1);
        keys.insert(lua_tostring(L, -1));
    }
    return keys;
}

}

// Pushed before anything required the controls module: each push makes its class's metatable.
TEST_F(BindingsTest, EachClassPushesWithItsMetatableHoldingJustItsChain)
{
    // All rows run in one Lua state, so a class whose metatable was made for an earlier row, such
    // as the window's, is also tested when the table is found again.
    for (const ClassCase& test : Cases()) {
        SCOPED_TRACE(test.name);
        const UI_NodeP node = test.make();
        const int top = lua_gettop(L);
        // These checks stop the test on failure, since the lines after them read from the top of
        // the stack and would otherwise look at some other value.
        ASSERT_NE(qellua::ui::LuaControlWrapperFactory(node, L), nullptr);
        ASSERT_EQ(lua_gettop(L), top + 1);
        ASSERT_TRUE(lua_getmetatable(L, -1));
        // An unknown name pushes nil, so a wrong name in the row fails the comparison below. The
        // two tables must be the same object, not merely have equal contents.
        luaL_getmetatable(L, test.metatable);
        EXPECT_TRUE(lua_rawequal(L, -1, -2));
        // Removes the registered table and leaves the node's own metatable on top, where
        // KeysOfTableOnTop expects it.
        lua_pop(L, 1);
        // For example, the popup button collects the node, sub view, control view, interactive,
        // text, button and popup tables and has no tables of its own to add.
        std::set<std::string> names = ChainNames(test.links);
        for (const luaL_Reg* own : test.own)
            AddNames(names, own);
        names.insert(test.constants.begin(), test.constants.end());
        // The sets must be equal, so the check fails for a missing method as well as for one that
        // leaked in from another class.
        EXPECT_EQ(KeysOfTableOnTop(L), names);
        // The two ways of finding a node's wrapper class must agree for each class in the table.
        EXPECT_EQ(qellua::ui::WrapperClassOf(*node), qellua::ui::MatchWrapperClass(*node));
        // Drops the userdata and its metatable together, so each row starts from the same stack
        // height even after a failed expectation.
        lua_settop(L, top);
    }
}

TEST_F(BindingsTest, AnEmptyNodePushesNothing)
{
    // An empty pointer gives null and no Lua value, not even nil. A caller that went on to
    // lua_setglobal without checking the result would take whatever else was on top.
    const int top = lua_gettop(L);
    EXPECT_EQ(qellua::ui::LuaControlWrapperFactory(UI_NodeP(), L), nullptr);
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(BindingsTest, TwoPushesOfOneNodeAreTwoUserdataOnTheNode)
{
    const UI_NodeP node(new qelui::ui::UI_SubView());
    qellua::ui::LuaControlWrapperBase* first = qellua::ui::LuaControlWrapperFactory(node, L);
    // Storing the userdata in a global takes it off the stack and keeps it from being collected.
    lua_setglobal(L, "a");
    qellua::ui::LuaControlWrapperBase* second = qellua::ui::LuaControlWrapperFactory(node, L);
    lua_setglobal(L, "b");
    EXPECT_NE(first, second);
    // One reference is held by the local pointer and one by each of the two wrappers, which makes
    // 3.
    EXPECT_EQ(node->GetRefCount(), 3);
    // The ID is set through one userdata and read through the other, so the state lives in the
    // node and not in the wrapper. The two still compare as different in Lua. Clearing a and
    // collecting runs its finaliser before the call returns, so the count can be checked right
    // after.
    Run("assert(a ~= b) a:UI_SetNodeID('shared') assert(b:UI_GetNodeID() == 'shared') a = nil collectgarbage()");
    // Only the collected wrapper's reference is gone: the local pointer and b remain, and b still
    // reaches the node and its ID.
    EXPECT_EQ(node->GetRefCount(), 2);
    EXPECT_EQ(Eval("b:UI_GetNodeID()"), "shared");
}

}
