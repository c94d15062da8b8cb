// The wrapper factory's ordered casts and its cache of dynamic types.
#include "qellua/ui/WrapperFactory.h"

#include "qellua/ui/ControlUserData.h"
#include "qellua/ui/LuaMultiColumnTree.h"
#include "qellua/ui/LuaOverlaySubView.h"

#include "qellua/controls/LuaPopupWindow.h"
#include "qellua/controls/UI_HotTextTimecode.h"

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
#include "toolkit/qelui/ui/UI_Dialog.h"
#include "toolkit/qelui/ui/OS_Window.h"

#include <typeindex>
#include <unordered_map>

namespace qellua::ui {

namespace {

using qelui::ui::UI_Node;
using C = WrapperClass;
namespace controls = qelui::controls;

// Decides which wrapper class a toolkit node gets and pushes the userdata for it. The factory asks
// WrapperClassOf, which looks up the node's dynamic type in a map and, for a type not yet met,
// runs MatchWrapperClass and stores the answer. That match tries a list of dynamic_cast tests from
// top to bottom and takes the first success, so the order of the list is what makes the result the
// most specific class. A new toolkit class must therefore be listed above its bases.
struct Cast {
    bool (*matches)(const UI_Node& node);
    WrapperClass wrapper;
};

// True for Control and for classes derived from it, so a base listed too early would claim its
// subclasses. Each instantiation is a plain function, which lets the table hold its address.
template <typename Control>
bool IsA(const UI_Node& node)
{
    return dynamic_cast<const Control*>(&node) != nullptr;
}

// Every class before its bases; the general views last.
const Cast casts[] = {
    {IsA<controls::UI_StaticText>, C::StaticText},
    {IsA<qelui::ui::UI_Dialog>, C::Dialog},
    {IsA<LuaPopupWindow>, C::PopupWindow},
    {IsA<qelui::ui::OS_Window>, C::OS_Window},
    {IsA<controls::UI_ButtonBar>, C::ButtonBar},
    {IsA<controls::UI_ProgressBar>, C::ProgressBar},
    {IsA<controls::UI_MultiColumnTreeHeaderRow>, C::MultiColumnTreeHeaderRow},
    {IsA<LuaMultiColumnTree>, C::MultiColumnTree},
    {IsA<controls::UI_NumberEdit>, C::NumberEdit},
    {IsA<controls::UI_Divider>, C::Divider},
    {IsA<qellua::controls::UI_HotTextTimecode>, C::HotTextTimecode},
    {IsA<controls::UI_HotTextNumber>, C::HotTextNumber},
    {IsA<controls::UI_HotTextButton>, C::HotTextButton},
    {IsA<controls::UI_Knob>, C::Knob},
    {IsA<controls::UI_ListBox>, C::ListBox},
    {IsA<controls::UI_ListBoxItem>, C::ListBoxItem},
    {IsA<controls::UI_ScrollBar>, C::ScrollBar},
    {IsA<controls::UI_Slider>, C::Slider},
    {IsA<controls::UI_Popup>, C::Popup},
    {IsA<controls::UI_Checkbox>, C::Checkbox},
    {IsA<controls::UI_RadioButton>, C::RadioButton},
    {IsA<controls::UI_RadioGroup>, C::RadioGroup},
    {IsA<controls::UI_SearchBox>, C::SearchBox},
    {IsA<controls::UI_StaticImage>, C::StaticImage},
    {IsA<controls::UI_TextEdit>, C::TextEdit},
    {IsA<controls::UI_PictureButton>, C::PictureButton},
    {IsA<controls::UI_DisclosureTriangleButton>, C::DisclosureButton},
    {IsA<controls::UI_ScrollView>, C::ScrollView},
    {IsA<controls::UI_SplitterView>, C::SplitterView},
    {IsA<qelui::ui::UI_ArrangementView>, C::ArrangementView},
    {IsA<controls::UI_SectionView>, C::SectionView},
    {IsA<controls::UI_TabWell>, C::TabWell},
    {IsA<controls::UI_TextButton>, C::TextButton},
    {IsA<controls::UI_Button>, C::Button},
    {IsA<controls::UI_InteractiveControlView>, C::InteractiveControlView},
    {IsA<controls::UI_ControlView>, C::ControlView},
    {IsA<LuaOverlaySubView>, C::OverlaySubView},
    {IsA<qelui::ui::UI_SubView>, C::SubView},
};

}

WrapperClass MatchWrapperClass(const UI_Node& node)
{
    // A node that passes both the UI_HotTextTimecode and the UI_HotTextNumber test becomes
    // HotTextTimecode, because that row stands first.
    for (const Cast& cast : casts) {
        if (cast.matches(node))
            return cast.wrapper;
    }
    // Also the answer for a toolkit class with no row. TextControlBase, whose metatable name is
    // null, is in no row, so the class returned has a metatable name.
    return C::Node;
}

WrapperClass WrapperClassOf(const UI_Node& node)
{
    // Scripts run on the main thread only.
    static std::unordered_map<std::type_index, WrapperClass> classOfType;
    // typeid of a reference to a polymorphic object gives the type of the object itself, not
    // UI_Node, so a subclass gets its own entry even when it shares a wrapper class with its base.
    const std::type_index type(typeid(node));
    const auto found = classOfType.find(type);
    if (found != classOfType.end())
        return found->second;
    const WrapperClass wrapper = MatchWrapperClass(node);
    // The casts depend on the type alone, so a stored answer stays valid; the Node fallback is
    // stored too, sparing such types the full run of failed casts next time.
    classOfType.emplace(type, wrapper);
    return wrapper;
}

LuaControlWrapperBase* LuaControlWrapperFactory(const qelui::ui::UI_NodeP& node, lua_State* L)
{
    if (!node)
        return nullptr;
    return PushWrapper(L, WrapperClassOf(*node), node);
}

}
