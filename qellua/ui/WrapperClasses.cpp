// The table of wrapper classes: metatable names and method chains.
#include "qellua/ui/WrapperClasses.h"

#include "qellua/ui/MethodTables.h"

namespace qellua::ui {

namespace {

using C = WrapperClass;
// Describes each wrapper class as a row of data and fills metatables from it. RegisterMethods
// walks a row depth first: the chains of the inherited classes in list order, then the row's own
// tables, then its constants, into the one table on top of the Lua stack. As later names replace
// earlier ones, the order inside a row decides which version of a shared name a script gets. Rows
// are found by using the enum value as an index, so table and enum must stay in step.
constexpr C _ = C::None;

// An inherits list shorter than its array needs the closing _: unset elements are zero, which is
// Node, so without it a class would register Node again and Node's own row would recurse without
// end. The own lists need no such mark, as their unset elements are null.
constexpr WrapperClassRow rows[] = {
    {C::Node, "qelUINode", {_}, {nodeMethods, nodeBindingMethods}},
    {C::SubView, "qelSubView", {C::Node, _}, {subViewMethods}},
    {C::OverlaySubView, "qelOverlaySubView", {C::SubView, _}, {overlaySubViewMethods}},
    {C::ControlView, "qelControlView", {C::SubView, _}, {controlViewMethods, controlViewNotificationMethods}},
    {C::InteractiveControlView, "qelInteractiveControlView", {C::ControlView, _}, {interactiveControlViewMethods}},
    {C::TextControlBase, nullptr, {_}, {textControlBaseMethods}},
    {C::Button, "qelButton", {C::InteractiveControlView, _}, {buttonMethods}},
    {C::TextButton, "qelUI_TextButton", {C::Button, C::TextControlBase, _}, {textButtonMethods}},
    {C::DisclosureButton, "qelUI_DisclosureTriangleButton", {C::TextButton, _}, {disclosureButtonMethods}},
    {C::Checkbox, "qelCheckbox", {C::Button, C::TextControlBase, _}, {checkboxMethods}},
    {C::RadioButton, "qelRadioButton", {C::InteractiveControlView, C::TextControlBase, _}, {radioButtonMethods}},
    {C::RadioGroup, "qelRadioGroup", {C::ControlView, _}, {radioGroupMethods}},
    {C::PictureButton, "qelUI_PictureButton", {C::Button, _}, {pictureButtonMethods}},
    {C::Popup, "qelUI_Popup", {C::Button, C::InteractiveControlView, C::TextControlBase, _}, {popupMethods}},
    {C::TextEdit, "qelEditText", {C::InteractiveControlView, C::TextControlBase, _}, {textEditMethods}},
    {C::SearchBox, "qelSearchBox", {C::TextEdit, _}, {searchBoxMethods}},
    {C::NumberEdit, "qelNumberEdit", {C::InteractiveControlView, C::TextControlBase, C::TextEdit, _}, {numberEditMethods}},
    {C::HotTextNumber, "qelHotTextNumber", {C::InteractiveControlView, C::TextControlBase, _}, {hotTextNumberMethods}},
    {C::HotTextButton, "qelHotTextButton", {C::InteractiveControlView, C::TextControlBase, _}, {hotTextButtonMethods}},
    {C::Knob, "qelKnob", {C::InteractiveControlView, _}, {knobMethods}},
    {C::Slider, "qelUI_Slider", {C::InteractiveControlView, _}, {sliderMethods}},
    {C::ScrollBar, "qelUI_ScrollBar", {C::InteractiveControlView, _}, {scrollBarMethods}},
    {C::ScrollView, "qelScrollView", {C::InteractiveControlView, _}, {scrollViewMethods}},
    {C::ListBox, "qelListBox", {C::InteractiveControlView, _}, {listBoxMethods}},
    {C::ListBoxItem, "qelUI_ListBoxItem", {C::InteractiveControlView, _}, {listBoxItemMethods}},
    {C::MultiColumnTreeHeaderRow, "qelMultiColumnTreeHeaderRow", {C::InteractiveControlView, C::TextControlBase, _},
     {headerRowMethods}},
    {C::MultiColumnTree, "Qel.MultiColumnTree", {C::SubView, _}, {treeRowMethods, treeViewMethods, treeOperationMethods},
     RegisterTreeConstants},
    {C::StaticText, "qelStaticText", {C::ControlView, C::TextControlBase, _}, {staticTextMethods}},
    {C::StaticImage, "qelUI_StaticImage", {C::ControlView, _}, {staticImageMethods}},
    {C::ProgressBar, "qelProgressBar", {C::ControlView, _}, {progressBarMethods}},
    {C::Divider, "qelDivider", {C::ControlView, _}, {}},
    {C::ButtonBar, "qelButtonBar", {C::ControlView, _}, {buttonBarMethods}},
    {C::SectionView, "qelSectionView", {C::SubView, _}, {sectionViewMethods}},
    {C::SplitterView, "qelSplitterView", {C::SubView, _}, {splitterViewMethods}},
    {C::ArrangementView, "qelArrangementView", {C::SubView, _}, {arrangementViewMethods}},
    {C::OS_Window, "qelOS_Window", {C::Node, _}, {windowMethods}},
    {C::TabWell, "qelTabWell", {C::SubView, _}, {tabWellMethods}, RegisterTabItemActions},
    {C::Dialog, "qelLuaDialog", {C::OS_Window, _}, {dialogMethods}},
    {C::PopupWindow, "qelLuaPopupWindow", {C::OS_Window, _}, {popupWindowMethods}, SetPopupWindowConstants},
    {C::HotTextTimecode, "qelHotTextTimecode", {C::HotTextNumber, _}, {hotTextTimecodeMethods}},
};

constexpr bool RowsInClassOrder()
{
    for (size_t i = 0; i < kWrapperClassCount; ++i) {
        if (rows[i].id != static_cast<C>(i))
            return false;
    }
    return true;
}
// Checked apart from the order, since RowsInClassOrder looks at the first kWrapperClassCount rows
// and would not notice an extra one at the end.
static_assert(sizeof(rows) / sizeof(rows[0]) == kWrapperClassCount, "one row per wrapper class");
// A class inserted in the enum without moving its row fails to build here instead of giving
// controls another class's methods.
static_assert(RowsInClassOrder(), "rows in the order of the classes");

}

// Takes ids below Count; None equals Count and would index past the end.
const WrapperClassRow& RowOf(WrapperClass id) { return rows[static_cast<size_t>(id)]; }

void RegisterMethods(lua_State* L, WrapperClass id)
{
    const WrapperClassRow& row = RowOf(id);
    // For Popup this runs Button's chain, which already brings in InteractiveControlView's, then
    // InteractiveControlView's again and TextControlBase's. The repeat puts back the interactive
    // version of a name that buttonMethods had replaced.
    for (const WrapperClass inherited : row.inherits) {
        if (inherited == WrapperClass::None)
            break;
        RegisterMethods(L, inherited);
    }
    // MultiColumnTree fills all three places, so the loop may also end at the array's size without
    // meeting a null.
    for (const luaL_Reg* methods : row.own) {
        if (!methods)
            break;
        luaL_register(L, nullptr, methods);
    }
    if (row.constants)
        row.constants(L);
}

}
