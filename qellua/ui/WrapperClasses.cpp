// The table of wrapper classes: metatable names and method chains.
#include "qellua/ui/WrapperClasses.h"

#include "qellua/ui/MethodTables.h"

namespace qellua::ui {

namespace {

using C = WrapperClass;
constexpr C _ = C::None;

constexpr WrapperClassRow rows[] = {
    {C::Node, "qelUINode", {_}, {nodeMethods, nodeBindingMethods}},
    {C::SubView, "qelSubView", {C::Node, _}, {subViewMethods}},
    {C::ControlView, "qelControlView", {C::SubView, _}, {controlViewMethods, controlViewNotificationMethods}},
    {C::InteractiveControlView, "qelInteractiveControlView", {C::ControlView, _}, {interactiveControlViewMethods}},
    {C::TextControlBase, nullptr, {_}, {textControlBaseMethods}},
    {C::Button, "qelButton", {C::InteractiveControlView, _}, {buttonMethods}},
    {C::TextButton, "qelUI_TextButton", {C::Button, C::TextControlBase, _}, {}},
    {C::DisclosureButton, "qelUI_DisclosureTriangleButton", {C::TextButton, _}, {}},
    {C::Checkbox, "qelCheckbox", {C::Button, C::TextControlBase, _}, {}},
    {C::RadioButton, "qelRadioButton", {C::InteractiveControlView, C::TextControlBase, _}, {}},
    {C::RadioGroup, "qelRadioGroup", {C::ControlView, _}, {}},
    {C::PictureButton, "qelUI_PictureButton", {C::Button, _}, {}},
    {C::Popup, "qelUI_Popup", {C::Button, C::InteractiveControlView, C::TextControlBase, _}, {popupMethods}},
    {C::TextEdit, "qelEditText", {C::InteractiveControlView, C::TextControlBase, _}, {textEditMethods}},
    {C::SearchBox, "qelSearchBox", {C::TextEdit, _}, {searchBoxMethods}},
    {C::NumberEdit, "qelNumberEdit", {C::InteractiveControlView, C::TextControlBase, C::TextEdit, _}, {}},
    {C::HotTextNumber, "qelHotTextNumber", {C::InteractiveControlView, C::TextControlBase, _}, {}},
    {C::HotTextButton, "qelHotTextButton", {C::InteractiveControlView, C::TextControlBase, _}, {}},
    {C::Knob, "qelKnob", {C::InteractiveControlView, _}, {}},
    {C::Slider, "qelUI_Slider", {C::InteractiveControlView, _}, {sliderMethods}},
    {C::ScrollBar, "qelUI_ScrollBar", {C::InteractiveControlView, _}, {}},
    {C::ScrollView, "qelScrollView", {C::InteractiveControlView, _}, {}},
    {C::ListBox, "qelListBox", {C::InteractiveControlView, _}, {}},
    {C::ListBoxItem, "qelUI_ListBoxItem", {C::InteractiveControlView, _}, {}},
    {C::MultiColumnTreeHeaderRow, "qelMultiColumnTreeHeaderRow", {C::InteractiveControlView, C::TextControlBase, _}, {}},
    {C::StaticText, "qelStaticText", {C::ControlView, C::TextControlBase, _}, {}},
    {C::StaticImage, "qelUI_StaticImage", {C::ControlView, _}, {}},
    {C::ProgressBar, "qelProgressBar", {C::ControlView, _}, {}},
    {C::Divider, "qelDivider", {C::ControlView, _}, {}},
    {C::ButtonBar, "qelButtonBar", {C::ControlView, _}, {}},
    {C::SectionView, "qelSectionView", {C::SubView, _}, {}},
    {C::SplitterView, "qelSplitterView", {C::SubView, _}, {}},
    {C::ArrangementView, "qelArrangementView", {C::SubView, _}, {}},
    {C::OS_Window, "qelOS_Window", {C::Node, _}, {}},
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
static_assert(sizeof(rows) / sizeof(rows[0]) == kWrapperClassCount, "one row per wrapper class");
static_assert(RowsInClassOrder(), "rows in the order of the classes");

}

const WrapperClassRow& RowOf(WrapperClass id) { return rows[static_cast<size_t>(id)]; }

void RegisterMethods(lua_State* L, WrapperClass id)
{
    const WrapperClassRow& row = RowOf(id);
    for (const WrapperClass inherited : row.inherits) {
        if (inherited == WrapperClass::None)
            break;
        RegisterMethods(L, inherited);
    }
    for (const luaL_Reg* methods : row.own) {
        if (!methods)
            break;
        luaL_register(L, nullptr, methods);
    }
    if (row.constants)
        row.constants(L);
}

}
