// The functions of the table "qelcontrols": each creates one toolkit control and pushes it through the wrapper
// factory; argument errors are raised before anything is created.
#include "qellua/ui/ControlsModule.h"
#include "qellua/ui/ControlsFromXml.h"
#include "qellua/ui/LuaMultiColumnTree.h"

#include "qellua/ui/LuaOverlaySubView.h"
#include "qellua/ui/LuaUI_TabWell.h"
#include "qellua/controls/OwnControlConstructors.h"
#include "qellua/utility/ImageProvider.h"
#include "qellua/ui/MethodFrame.h"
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
#include "toolkit/qelui/controls/UI_TextEdit.h"
#include "toolkit/qelui/tree/UI_MultiColumnTree.h"
#include "toolkit/qelui/tree/UI_MultiColumnTreeHeaderRow.h"
#include "toolkit/qelui/ui/OS_Window.h"

#include <memory>
#include <string>

namespace qellua::ui {

namespace {

namespace controls = qelui::controls;
using qelui::ui::UI_NodeP;

// The scroll view's own flag, added to whatever the script asks for.
constexpr uint32_t kScrollViewFlag = 0x200;

// Gives the Lua result count: 1 when the factory pushed a wrapper, 0 when it did not, in which
// case the script receives no value. The caller's counted pointer keeps the new control alive
// during the call.
int PushControl(lua_State* L, const UI_NodeP& control) { return LuaControlWrapperFactory(control, L) ? 1 : 0; }

// For classes that need no constructor arguments; whatever the script passes is ignored. The new
// object goes straight into a counted pointer, so it is freed if no wrapper takes hold of it.
template <typename Control>
int NewPlain(lua_State* L)
{
    return PushControl(L, UI_NodeP(new Control()));
}

int NewPictureButton(lua_State* L)
{
    // Counting the arguments separates a missing name from a nil one: a call without arguments is
    // accepted, while an explicit nil counts as an argument and makes luaL_checkstring raise an
    // error. No control exists yet at that point.
    const std::string name = lua_gettop(L) >= 1 ? luaL_checkstring(L, 1) : "";
    const boost::intrusive_ptr<controls::UI_PictureButton> button(new controls::UI_PictureButton());
    button->SetImageBaseName(name);
    button->SetImageSupplyFunction(uit::MakeImageSupplyFunction());
    return PushControl(L, button);
}

int NewStaticImage(lua_State* L)
{
    // Follows the same rule as NewPictureButton: the name may be left out, but an explicit nil is
    // an error.
    const std::string name = lua_gettop(L) >= 1 ? luaL_checkstring(L, 1) : "";
    const boost::intrusive_ptr<controls::UI_StaticImage> image(new controls::UI_StaticImage());
    image->SetImageName(name);
    image->SetImageSupplyFunction(uit::MakeImageSupplyFunction());
    return PushControl(L, image);
}

int NewSearchBox(lua_State* L)
{
    const bool incremental = OptBoolean(L, 1, false);
    const bool withHistory = OptBoolean(L, 2, false);
    const boost::intrusive_ptr<controls::UI_SearchBox> box(new controls::UI_SearchBox(incremental, withHistory));
    // Each box with history gets newly made stores, so two search boxes do not share entries.
    // Without history neither setter is called.
    if (withHistory) {
        box->SetSearchHistory(std::make_shared<controls::UI_SearchBox::SearchHistory>());
        box->SetSavedSearch(std::make_shared<controls::UI_SearchBox::SavedSearches>());
    }
    return PushControl(L, box);
}

int NewListBox(lua_State* L) { return PushControl(L, UI_NodeP(new controls::UI_ListBox(false, false, false, false))); }

// Without arguments this returns nothing instead of raising an error. Otherwise argument 1 is the
// tree, resolved the way a method resolves its object, so a control of another class is refused
// before a row is made.
int NewMultiColumnTreeHeaderRow(lua_State* L)
{
    if (lua_gettop(L) == 0)
        return 0;
    return ControlMethod<controls::UI_MultiColumnTree>(
        L, [L](controls::UI_MultiColumnTree& tree) {
            return PushControl(L, UI_NodeP(new controls::UI_MultiColumnTreeHeaderRow(&tree)));
        });
}

int NewScrollView(lua_State* L)
{
    // The flag is merged by OR, so a script can add bits but not clear this one: no argument gives
    // 0x200, 3 gives 0x203, and 0x200 stays 0x200.
    const uint32_t flags = static_cast<uint32_t>(OptInteger32(L, 1, 0)) | kScrollViewFlag;
    boost::intrusive_ptr<qelui::ui::UI_SubView> content;
    if (lua_gettop(L) >= 2) {
        // The content is optional. A null wrapper, or a node that is not a UI_SubView, leaves it
        // null and the view is still created, because this plain cast does not raise an error as
        // CheckedNodeCast does. When the cast succeeds, the counted pointer shares the node with
        // the script's wrapper.
        if (LuaControlWrapperBase* wrapper = GetControlUserData(L, 2))
            content = dynamic_cast<qelui::ui::UI_SubView*>(wrapper->GetNode().get());
    }
    return PushControl(L, UI_NodeP(new controls::UI_ScrollView(flags, content)));
}

int NewPopup(lua_State* L) { return PushControl(L, UI_NodeP(new controls::UI_Popup(0, false))); }

// The constructor values are fixed here, so arguments from the script have no effect on the new
// splitter.
int NewSplitterView(lua_State* L) { return PushControl(L, UI_NodeP(new controls::UI_SplitterView(0, 0.5f, 6.0f))); }

int NewSectionView(lua_State* L)
{
    return PushControl(L, UI_NodeP(new controls::UI_SectionView(std::u16string(), true)));
}

int NewTextEdit(lua_State* L)
{
    const uint32_t flags = static_cast<uint32_t>(OptInteger32(L, 1, 0));
    const int32_t alignment = OptInteger32(L, 2, 0);
    // lua_tonumber does not raise an error: nil or "abc" gives 0, while the string "12" gives 12.
    // A bad size is therefore treated like a missing one.
    const float fontSize = lua_gettop(L) >= 3 ? static_cast<float>(lua_tonumber(L, 3)) : 0.0f;
    const boost::intrusive_ptr<controls::UI_TextEdit> edit(new controls::UI_TextEdit(flags, alignment));
    // Only a positive size is applied. NewTextEdit(0, 0, 12) sets 12, while 0, -3 or a missing
    // third argument leaves the edit with the size it was constructed with.
    if (fontSize > 0)
        edit->SetCustomFontSize(fontSize);
    return PushControl(L, edit);
}

// The signed Lua integer is reinterpreted as a bit mask, so -1 would set all 32 bits.
int NewScrollBar(lua_State* L)
{
    return PushControl(L, UI_NodeP(new controls::UI_ScrollBar(static_cast<uint32_t>(OptInteger32(L, 1, 0)))));
}

int NewSlider(lua_State* L)
{
    // Reading the arguments into locals fixes their order and finishes the reads before the slider
    // is allocated.
    const int32_t direction = OptInteger32(L, 1, 0);
    const bool flag = OptBoolean(L, 2, false);
    return PushControl(L, UI_NodeP(new controls::UI_Slider(direction, flag)));
}

// Creates this library's own tab well class; the rows for NewMultiColumnTree and NewOverlaySubView
// likewise use classes of its own.
int NewTabWell(lua_State* L) { return PushControl(L, UI_NodeP(new LuaUI_TabWell(OptBoolean(L, 1, false)))); }

int NewNumberEdit(lua_State* L) { return PushControl(L, UI_NodeP(new controls::UI_NumberEdit(0))); }

}

// These are plain functions, not methods, so their own arguments start at index 1, whereas in the
// method tables index 1 is the object and arguments start at 2. A control that needs constructor
// arguments or later setup has its own function; the others share NewPlain. The null row must stay
// last.
const luaL_Reg controlsModuleFunctions[] = {
    {"LoadControlsFromXml", LoadControlsFromXml},
    {"NewCheckbox", NewPlain<controls::UI_Checkbox>},
    {"NewRadioButton", NewPlain<controls::UI_RadioButton>},
    {"NewPictureButton", NewPictureButton},
    {"NewSearchBox", NewSearchBox},
    {"NewHotTextButton", NewPlain<controls::UI_HotTextButton>},
    {"NewHotTextNumber", NewPlain<controls::UI_HotTextNumber>},
    {"NewHotTextTimecode", NewHotTextTimecode},
    {"NewKnob", NewPlain<controls::UI_Knob>},
    {"NewListBox", NewListBox},
    {"NewProgressBar", NewPlain<controls::UI_ProgressBar>},
    {"NewMultiColumnTreeHeaderRow", NewMultiColumnTreeHeaderRow},
    {"NewMultiColumnTree", NewPlain<LuaMultiColumnTree>},
    {"NewStaticText", NewPlain<controls::UI_StaticText>},
    {"NewTextButton", NewPlain<controls::UI_TextButton>},
    {"NewDisclosureTriangleButton", NewPlain<controls::UI_DisclosureTriangleButton>},
    {"NewSubView", NewPlain<qelui::ui::UI_SubView>},
    {"NewOverlaySubView", NewPlain<LuaOverlaySubView>},
    {"NewPopupViewContainer", NewPlain<qelui::ui::OS_PopupViewContainer>},
    {"NewScrollView", NewScrollView},
    {"NewPopup", NewPopup},
    {"NewSplitterView", NewSplitterView},
    {"NewArrangementView", NewPlain<qelui::ui::UI_ArrangementView>},
    {"NewSectionView", NewSectionView},
    {"NewPopupWindow", NewPopupWindow},
    {"NewDialog", NewDialog},
    {"NewStaticImage", NewStaticImage},
    {"NewTextEdit", NewTextEdit},
    {"NewDivider", NewPlain<controls::UI_Divider>},
    {"NewTabWell", NewTabWell},
    {"NewScrollBar", NewScrollBar},
    {"NewSlider", NewSlider},
    {"NewNumberEdit", NewNumberEdit},
    {"NewButtonBar", NewPlain<controls::UI_ButtonBar>},
    {nullptr, nullptr},
};

}
