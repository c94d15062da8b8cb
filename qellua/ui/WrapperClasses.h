// The wrapper classes of control userdata: one row each, naming the metatable and the chain of method tables that
// fills it. A class's chain registers the whole chain of each class it inherits, then its own method tables.
#pragma once

#include "qellua/ui/LuaControlWrapperBase.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace qellua::ui {

enum class WrapperClass : uint8_t {
    Node,
    SubView,
    OverlaySubView,
    ControlView,
    InteractiveControlView,
    // The text part of controls that have one: a link of chains, with no metatable of its own.
    TextControlBase,
    Button,
    TextButton,
    DisclosureButton,
    Checkbox,
    RadioButton,
    RadioGroup,
    PictureButton,
    Popup,
    TextEdit,
    SearchBox,
    NumberEdit,
    HotTextNumber,
    HotTextButton,
    Knob,
    Slider,
    ScrollBar,
    ScrollView,
    ListBox,
    ListBoxItem,
    MultiColumnTreeHeaderRow,
    MultiColumnTree,
    StaticText,
    StaticImage,
    ProgressBar,
    Divider,
    ButtonBar,
    SectionView,
    SplitterView,
    ArrangementView,
    OS_Window,
    TabWell,
    Dialog,
    PopupWindow,
    HotTextTimecode,
    Count,
    None = Count,
};

constexpr size_t kWrapperClassCount = static_cast<size_t>(WrapperClass::Count);

struct WrapperClassRow {
    WrapperClass id;
    // Null for a link of chains.
    const char* metatable;
    // In registration order, ended by None.
    std::array<WrapperClass, 4> inherits;
    // The class's own method tables in registration order, ended by null.
    std::array<const luaL_Reg*, 3> own;
    // Sets the class's constant fields into the table on top of the stack after its methods; null for none.
    void (*constants)(lua_State* L) = nullptr;
};

const WrapperClassRow& RowOf(WrapperClass id);

// Registers the class's chain into the table on top of the stack; a later name replaces an earlier one.
void RegisterMethods(lua_State* L, WrapperClass id);

// The wrapper of a class: adds nothing to the base but its metatable and method chain.
template <WrapperClass Id>
class LuaWrapper final : public LuaControlWrapperBase {
public:
    using LuaControlWrapperBase::LuaControlWrapperBase;
    static constexpr WrapperClass kClass = Id;
    static const char* GetMetatableName() { return RowOf(Id).metatable; }
    static void RegisterMethods(lua_State* L) { ui::RegisterMethods(L, Id); }
};

using LuaUI_NodeWrapper = LuaWrapper<WrapperClass::Node>;
using LuaUI_SubViewWrapper = LuaWrapper<WrapperClass::SubView>;
using LuaOverlaySubViewWrapper = LuaWrapper<WrapperClass::OverlaySubView>;
using LuaControlViewWrapper = LuaWrapper<WrapperClass::ControlView>;
using LuaInteractiveControlViewWrapper = LuaWrapper<WrapperClass::InteractiveControlView>;
using LuaUI_ButtonWrapper = LuaWrapper<WrapperClass::Button>;
using LuaUI_TextButtonWrapper = LuaWrapper<WrapperClass::TextButton>;
using LuaUI_DisclosureButtonWrapper = LuaWrapper<WrapperClass::DisclosureButton>;
using LuaCheckboxWrapper = LuaWrapper<WrapperClass::Checkbox>;
using LuaRadioButtonWrapper = LuaWrapper<WrapperClass::RadioButton>;
using LuaRadioGroupWrapper = LuaWrapper<WrapperClass::RadioGroup>;
using LuaUI_PictureButtonWrapper = LuaWrapper<WrapperClass::PictureButton>;
using LuaUI_PopupWrapper = LuaWrapper<WrapperClass::Popup>;
using LuaTextEditWrapper = LuaWrapper<WrapperClass::TextEdit>;
using LuaUI_SearchBoxWrapper = LuaWrapper<WrapperClass::SearchBox>;
using LuaNumberEditWrapper = LuaWrapper<WrapperClass::NumberEdit>;
using LuaUI_HotTextNumberWrapper = LuaWrapper<WrapperClass::HotTextNumber>;
using LuaUI_HotTextButtonWrapper = LuaWrapper<WrapperClass::HotTextButton>;
using LuaUI_KnobWrapper = LuaWrapper<WrapperClass::Knob>;
using LuaUI_SliderWrapper = LuaWrapper<WrapperClass::Slider>;
using LuaUI_ScrollBarWrapper = LuaWrapper<WrapperClass::ScrollBar>;
using LuaUI_ScrollViewWrapper = LuaWrapper<WrapperClass::ScrollView>;
using LuaUI_ListBoxWrapper = LuaWrapper<WrapperClass::ListBox>;
using LuaUI_ListBoxItemWrapper = LuaWrapper<WrapperClass::ListBoxItem>;
using LuaMultiColumnTreeHeaderRowWrapper = LuaWrapper<WrapperClass::MultiColumnTreeHeaderRow>;
using LuaMultiColumnTreeWrapper = LuaWrapper<WrapperClass::MultiColumnTree>;
using LuaStaticTextWrapper = LuaWrapper<WrapperClass::StaticText>;
using LuaUI_StaticImageWrapper = LuaWrapper<WrapperClass::StaticImage>;
using LuaProgressBarWrapper = LuaWrapper<WrapperClass::ProgressBar>;
using LuaDividerWrapper = LuaWrapper<WrapperClass::Divider>;
using LuaButtonBarWrapper = LuaWrapper<WrapperClass::ButtonBar>;
using LuaUI_SectionViewWrapper = LuaWrapper<WrapperClass::SectionView>;
using LuaUI_SplitterViewWrapper = LuaWrapper<WrapperClass::SplitterView>;
using LuaUI_ArrangementViewWrapper = LuaWrapper<WrapperClass::ArrangementView>;
using LuaOS_WindowWrapper = LuaWrapper<WrapperClass::OS_Window>;
using LuaUI_TabWellWrapper = LuaWrapper<WrapperClass::TabWell>;
using LuaDialogWrapper = LuaWrapper<WrapperClass::Dialog>;
using LuaPopupWindowWrapper = LuaWrapper<WrapperClass::PopupWindow>;
using LuaUI_HotTextTimecodeWrapper = LuaWrapper<WrapperClass::HotTextTimecode>;

// The text part's chain link, registered by the chains of text-bearing controls.
struct LuaTextControlBaseWrapper {
    static void RegisterMethods(lua_State* L) { ui::RegisterMethods(L, WrapperClass::TextControlBase); }
};

}
