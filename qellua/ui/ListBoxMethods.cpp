// The methods of list boxes: items by 1-based index, the selection and its script callback, checkboxes and looks.
#include "qellua/ui/MethodTables.h"

#include "qellua/ValueConverters.h"
#include "qellua/ui/FlagMethods.h"
#include "qellua/ui/ScriptCallback.h"
#include "qellua/ui/TextArguments.h"
#include "qellua/ui/WrapperFactory.h"

#include "toolkit/qelui/controls/HoldWhileCalling.h"
#include "toolkit/qelui/controls/UI_ListBox.h"

#include <memory>
#include <utility>
#include <vector>

namespace qellua::ui {

namespace {

using qelui::controls::HoldWhileCalling;
using qelui::controls::UI_ListBox;

// Gives scripts their methods on list boxes. The functions run their bodies through ListBoxMethod,
// which leaves it to ControlMethod to supply the UI_ListBox, and a body returns the number of Lua
// results it has left on the stack. Scripts count items from 1 and the toolkit from 0, so
// ItemIndex subtracts one on the way in and GetSelectedItems adds one on the way out. The table at
// the end pairs the functions with their script names and fills in the plain flags from templates.
template <typename Body>
int ListBoxMethod(lua_State* L, Body&& body)
{
    return ControlMethod<UI_ListBox>(L, std::forward<Body>(body));
}

// The item position of a script's 1-based index: 0, and numbers below it, name no item.
size_t ItemIndex(lua_State* L, int index)
{
    // The subtraction is unsigned, so it wraps instead of overflowing: 1 gives 0, while with a
    // 64-bit size_t 0 gives the largest value and -1 the one below it, both far past the end of a
    // real list.
    return static_cast<size_t>(static_cast<uint64_t>(CheckInteger<int64_t>(L, index)) - 1);
}

// A flag that only false turns off.
bool FlagUnlessFalse(lua_State* L, int index) { return !lua_isboolean(L, index) || lua_toboolean(L, index); }

int Init(lua_State* L)
{
    return ListBoxMethod(L, [](UI_ListBox& list) {
        list.Init();
        return 0;
    });
}

int ClearItems(lua_State* L)
{
    return ListBoxMethod(L, [](UI_ListBox& list) {
        list.ClearItems();
        return 0;
    });
}

int InsertItem(lua_State* L)
{
    return ListBoxMethod(L, [L](UI_ListBox& list) {
        // Read in a statement of its own so that argument 2 is converted before argument 3; C++
        // leaves the order of evaluation within a call's argument list open.
        const size_t index = ItemIndex(L, 2);
        list.InsertItem(index, CheckText(L, 3));
        return 0;
    });
}

int AppendItem(lua_State* L)
{
    return ListBoxMethod(L, [L](UI_ListBox& list) {
        list.AppendItem(CheckText(L, 2));
        return 0;
    });
}

int CountItems(lua_State* L)
{
    return ListBoxMethod(L, [L](UI_ListBox& list) {
        lua_pushnumber(L, static_cast<lua_Number>(list.CountItems()));
        return 1;
    });
}

int GetSelectedItems(lua_State* L)
{
    return ListBoxMethod(L, [L](UI_ListBox& list) {
        const std::vector<size_t> selected = list.GetSelectedItems();
        lua_createtable(L, static_cast<int>(selected.size()), 0);
        int key = 0;
        for (const size_t index : selected) {
            // With positions 0 and 4 selected the script gets {1, 5}: the values move to the
            // script's base, while key numbers the entries from 1 in the order the list box gave
            // them.
            lua_pushnumber(L, static_cast<lua_Number>(index + 1));
            // Storing pops the number, which leaves the table on top for the next round and, at
            // the end, as the one result. With nothing selected that is an empty table, not nil.
            lua_rawseti(L, -2, ++key);
        }
        return 1;
    });
}

int GetItem(lua_State* L)
{
    return ListBoxMethod(L, [L](UI_ListBox& list) {
        const qelui::ui::UI_NodeP item(list.GetItem(ItemIndex(L, 2)));
        // When the factory returns false the method has no result at all, which a script sees as
        // nil in an assignment.
        return LuaControlWrapperFactory(item, L) ? 1 : 0;
    });
}

int SelectItem(lua_State* L)
{
    return ListBoxMethod(L, [L](UI_ListBox& list) {
        const size_t index = ItemIndex(L, 2);
        // Both flags are optional and default to true: SelectItem(2, false) from a script passes
        // position 1, false and true.
        list.SelectItem(index, FlagUnlessFalse(L, 3), FlagUnlessFalse(L, 4));
        return 0;
    });
}

int DeselectAllItems(lua_State* L)
{
    return ListBoxMethod(L, [](UI_ListBox& list) {
        list.DeselectAllItems();
        return 0;
    });
}

// A plain truth argument, false when absent.
template <void (UI_ListBox::*Set)(bool)>
int SetTruth(lua_State* L)
{
    // By Lua's truth rule the number 0 and the empty string count as true here; nil and false turn
    // the setting off.
    return ListBoxMethod(L, [L](UI_ListBox& list) {
        (list.*Set)(lua_toboolean(L, 2) != 0);
        return 0;
    });
}

int SetItemSelectedCallback(lua_State* L)
{
    return ListBoxMethod(L, [L](UI_ListBox& list) {
        // Raises a Lua error for anything but a function, before a callback object exists, so a
        // wrong argument leaves the installed callback alone.
        luaL_checktype(L, 2, LUA_TFUNCTION);
        const ScriptCallback callback(L);
        UI_ListBox* held = &list;
        // The lambda captures a plain pointer, so the stored callback adds no reference to the
        // list box and cannot keep it alive. The toolkit's argument is dropped; the script
        // function asks GetSelectedItems for the new state.
        list.SetItemSelectedCallback(std::make_shared<UI_ListBox::ItemSelectedFunction>([callback, held](uint32_t) {
            // A named local, so the hold spans the whole call and ends only after the script
            // function has returned.
            const HoldWhileCalling hold(held);
            callback.Call();
        }));
        return 0;
    });
}

int SetCheckboxState(lua_State* L)
{
    return ListBoxMethod(L, [L](UI_ListBox& list) {
        const size_t index = ItemIndex(L, 2);
        list.SetCheckboxState(index, CheckInteger32(L, 3));
        return 0;
    });
}

int GetCheckboxState(lua_State* L)
{
    return ListBoxMethod(L, [L](UI_ListBox& list) {
        // Any state other than 0 becomes true, so a script cannot tell 1 from 2, although
        // SetCheckboxState accepts integers.
        lua_pushboolean(L, list.GetCheckboxState(ItemIndex(L, 2)) != 0);
        return 1;
    });
}

int SetRowHeight(lua_State* L)
{
    return ListBoxMethod(L, [L](UI_ListBox& list) {
        list.SetRowHeight(static_cast<float>(luaL_checknumber(L, 2)));
        return 0;
    });
}

int SetSelectionColor(lua_State* L)
{
    return ListBoxMethod(L, [L](UI_ListBox& list) {
        list.SetSelectionColor(CheckInteger<uint64_t>(L, 2));
        return 0;
    });
}

// A colour table read as the tree's custom background is.
int SetCustomBackgroundColor(lua_State* L)
{
    return ListBoxMethod(L, [L](UI_ListBox& list) {
        qelui::vellam::ColorRGBA colour{0, 0, 0, 0};
        vellam::GetColorRGBAFromLua(L, 2, colour);
        list.SetBackgroundColor(colour);
        return 0;
    });
}

}

// The entries made with SetTruth read a missing argument as false; SetIndicateFocus and
// SetDisplayBorder go through the shared SetFlagMethod instead. The null pair must stay last, as
// it ends the list.
const luaL_Reg listBoxMethods[] = {
    {"Init", Init},
    {"ClearItems", ClearItems},
    {"InsertItem", InsertItem},
    {"AppendItem", AppendItem},
    {"CountItems", CountItems},
    {"GetSelectedItems", GetSelectedItems},
    {"GetItem", GetItem},
    {"SelectItem", SelectItem},
    {"DeselectAllItems", DeselectAllItems},
    {"SetSupportNoneSelected", SetTruth<&UI_ListBox::SetSupportNoneSelected>},
    {"SetIndicateFocus", SetFlagMethod<UI_ListBox, &UI_ListBox::SetIndicateFocus>},
    {"SetDisplayBorder", SetFlagMethod<UI_ListBox, &UI_ListBox::SetDisplayBorder>},
    {"SetItemSelectedCallback", SetItemSelectedCallback},
    {"SetCheckboxState", SetCheckboxState},
    {"GetCheckboxState", GetCheckboxState},
    {"SetShowCheckbox", SetTruth<&UI_ListBox::SetShowCheckbox>},
    {"GetShowCheckbox", GetFlagMethod<UI_ListBox, &UI_ListBox::GetShowCheckbox>},
    {"SetRowHeight", SetRowHeight},
    {"GetDisplaysDivider", GetFlagMethod<UI_ListBox, &UI_ListBox::GetDisplaysDivider>},
    {"SetDisplaysDivider", SetTruth<&UI_ListBox::SetDisplaysDivider>},
    {"SetSelectionColor", SetSelectionColor},
    {"SetCustomBackgroundColor", SetCustomBackgroundColor},
    {nullptr, nullptr},
};

}
