// The script module "qellua.OSMenu": menus of the operating system, built by scripts and shown as popups.
#include "qellua/services/MenuProxy.h"
#include "qellua/services/ModuleTables.h"

#include "qellua/ValueConverters.h"
#include "qellua/ui/ControlUserData.h"
#include "qellua/ui/LuaControlWrapperBase.h"
#include "qellua/ui/ProxyMetatable.h"
#include "qellua/ui/TextArguments.h"

#include "toolkit/qelui/utility/OSMenu.h"

#include <new>

namespace qellua::services {

namespace {

using qelui::utility::OSMenu;
using qelui::utility::OSMenuP;

// Hands scripts counted references to the toolkit's menus. Each userdata's block holds one
// reference, put there by PushMenu, and the methods fetch the menu through Live on each call. Once
// Release has emptied the block, the methods other than "__tostring" return no values, and since
// Live comes before the other arguments are read, those are then not checked either. The popup
// functions first copy the references to the menu and the control's node, then hand both to the
// toolkit and push its answer.
const char* const kMetatable = "qellua.OSMenu";

// The userdata's block: its own reference, null once released.
OSMenuP* CheckBlock(lua_State* L, int index) { return static_cast<OSMenuP*>(luaL_checkudata(L, index, kMetatable)); }

OSMenu* Live(lua_State* L) { return CheckBlock(L, 1)->get(); }

int32_t CheckInt32(lua_State* L, int index) { return static_cast<int32_t>(luaL_checkinteger(L, index)); }

// The flag of the setters: true unless exactly three arguments were given and the third is false.
bool FlagArgument(lua_State* L) { return lua_gettop(L) != 3 || lua_toboolean(L, 3) != 0; }

// Declared ahead because of a circle: methods that push menus stand in the method table, and
// PushMenu needs that table to make the metatable.
int PushMenu(lua_State* L, OSMenuP menu);

int CreateOSMenu(lua_State* L) { return PushMenu(L, qelui::utility::CreateOSMenu()); }

int Release(lua_State* L)
{
    // Serves both as the script's Release and as "__gc", so it can run twice on one block; the
    // second reset finds null and changes nothing.
    CheckBlock(L, 1)->reset();
    return 0;
}

int ToString(lua_State* L) { return ui::PushAddressText(L, "OSMenu", Live(L)); }

int AppendItem(lua_State* L)
{
    OSMenu* menu = Live(L);
    if (!menu)
        return 0;
    const std::u16string text = ui::CheckText(L, 2);
    int32_t index = 0;
    // Two call forms share this name: text, id and an optional submenu, or text and a submenu. The
    // type is tested strictly, so the string "5" is not taken as an id but goes to the second
    // form, where CheckBlock raises an argument error.
    if (lua_type(L, 3) == LUA_TNUMBER) {
        const int32_t commandId = CheckInt32(L, 3);
        // A missing or nil fourth argument means no submenu; anything else must be a menu
        // userdata, or CheckBlock raises an error.
        index = menu->AppendItem(text, commandId, lua_isnoneornil(L, 4) ? OSMenuP() : *CheckBlock(L, 4));
    } else {
        index = menu->AppendItem(text, *CheckBlock(L, 3));
    }
    lua_pushinteger(L, index);
    return 1;
}

int InsertItem(lua_State* L)
{
    if (OSMenu* menu = Live(L))
        menu->InsertItem(CheckInt32(L, 2), ui::CheckText(L, 3), CheckInt32(L, 4));
    return 0;
}

int AppendSeparator(lua_State* L)
{
    // The id is optional: none or nil gives 0.
    if (OSMenu* menu = Live(L))
        menu->AppendSeparator(static_cast<int32_t>(luaL_optinteger(L, 2, 0)));
    return 0;
}

int SetItemID(lua_State* L)
{
    if (OSMenu* menu = Live(L))
        menu->SetItemID(CheckInt32(L, 2), CheckInt32(L, 3));
    return 0;
}

// The methods that take an index or id alone.
template <void (OSMenu::*Change)(int32_t)>
int ChangeItem(lua_State* L)
{
    // The member function is a template argument because Lua takes plain C functions; each
    // instantiation is its own function for the method table.
    if (OSMenu* menu = Live(L))
        (menu->*Change)(CheckInt32(L, 2));
    return 0;
}

// The methods that take an index or id and the optional flag.
template <void (OSMenu::*Set)(int32_t, bool)>
int SetItemFlag(lua_State* L)
{
    // Called with an index alone, the stack holds two values and the flag is true. An explicit nil
    // as the third value counts as false, so passing nil is not the same as leaving the flag out.
    if (OSMenu* menu = Live(L))
        (menu->*Set)(CheckInt32(L, 2), FlagArgument(L));
    return 0;
}

int IsItemSeparator(lua_State* L)
{
    OSMenu* menu = Live(L);
    if (!menu)
        return 0;
    lua_pushboolean(L, menu->IsItemSeparator(CheckInt32(L, 2)) ? 1 : 0);
    return 1;
}

int SetItemIDSubMenu(lua_State* L)
{
    // The third argument must be a menu userdata, since nil raises an error; a released one passes
    // a null reference.
    if (OSMenu* menu = Live(L))
        menu->SetItemIDSubMenu(CheckInt32(L, 2), *CheckBlock(L, 3));
    return 0;
}

int GetItemSubMenu(lua_State* L)
{
    OSMenu* menu = Live(L);
    OSMenu* subMenu = menu ? menu->GetItemSubMenu(CheckInt32(L, 2)) : nullptr;
    // Wraps the toolkit's plain pointer in a counted reference of its own, so the script's
    // userdata keeps the submenu alive independently of the parent menu.
    return subMenu ? PushMenu(L, subMenu) : 0;
}

// Always a menu: an empty one when the item has no submenu.
int GetMenuItem(lua_State* L)
{
    OSMenu* menu = Live(L);
    if (!menu)
        return 0;
    OSMenu* subMenu = menu->GetItemSubMenu(CheckInt32(L, 2));
    // The empty menu is not attached to the item, so what a script appends to it does not show up
    // in this menu.
    return PushMenu(L, subMenu ? OSMenuP(subMenu) : qelui::utility::CreateOSMenu());
}

int GetText(lua_State* L)
{
    OSMenu* menu = Live(L);
    if (!menu)
        return 0;
    ui::PushText(L, menu->GetItemText(CheckInt32(L, 2)));
    return 1;
}

int Size(lua_State* L)
{
    OSMenu* menu = Live(L);
    if (!menu)
        return 0;
    lua_pushinteger(L, menu->Size());
    return 1;
}

// The menu and the control's node, held for the popup's whole run: timers that fire meanwhile may release both.
bool PopupArguments(lua_State* L, OSMenuP& menu, qelui::ui::UI_NodeP& node)
{
    // A copy of the block's reference, not a pointer to it: a Release during the popup empties the
    // block, while this copy still holds the menu.
    menu = *CheckBlock(L, 1);
    ui::LuaControlWrapperBase* wrapper = ui::GetControlUserData(L, 2);
    node = wrapper ? wrapper->GetNode() : nullptr;
    return menu && node;
}

int UI_DoPopupMenu(lua_State* L)
{
    OSMenuP menu;
    qelui::ui::UI_NodeP node;
    const bool shown = PopupArguments(L, menu, node);
    qelcore::geom::RectF rect;
    vellam::GetRectF32FromLua(L, 3, rect);
    // The toolkit gets the node as a plain pointer, so the local reference is what keeps it alive
    // until the call returns. A released menu or a control without a node opens nothing and gives
    // 0.
    lua_pushinteger(L, shown ? qelui::utility::UI_DoPopupMenu(menu, node.get(), rect, true) : 0);
    return 1;
}

int UI_DoContextMenu(lua_State* L)
{
    OSMenuP menu;
    qelui::ui::UI_NodeP node;
    const bool shown = PopupArguments(L, menu, node);
    qelcore::geom::PointF point;
    vellam::GetPointF32FromLua(L, 3, point);
    lua_pushinteger(L, shown ? qelui::utility::UI_DoContextMenu(menu, node.get(), point) : 0);
    return 1;
}

// Both the module's opening and PushMenu make the metatable from this table, so its methods are
// the same whichever runs first.
const luaL_Reg methods[] = {
    {"__gc", Release},
    {"Release", Release},
    {"__tostring", ToString},
    {"AppendItem", AppendItem},
    {"InsertItem", InsertItem},
    {"AppendSeparator", AppendSeparator},
    {"RemoveItem", ChangeItem<&OSMenu::RemoveItem>},
    {"RemoveItemID", ChangeItem<&OSMenu::RemoveItemID>},
    {"SetItemEnabled", SetItemFlag<&OSMenu::SetItemEnabled>},
    {"SetItemID", SetItemID},
    {"SetItemChecked", SetItemFlag<&OSMenu::SetItemChecked>},
    {"SetItemIDChecked", SetItemFlag<&OSMenu::SetItemIDChecked>},
    {"SetItemRadioChecked", SetItemFlag<&OSMenu::SetItemRadioChecked>},
    {"IsItemSeparator", IsItemSeparator},
    {"SetItemIDSubMenu", SetItemIDSubMenu},
    {"GetItemSubMenu", GetItemSubMenu},
    {"GetMenuItem", GetMenuItem},
    {"GetText", GetText},
    {"Size", Size},
    {nullptr, nullptr},
};

const luaL_Reg functions[] = {
    {"CreateOSMenu", CreateOSMenu},
    {"UI_DoPopupMenu", UI_DoPopupMenu},
    {"UI_DoContextMenu", UI_DoContextMenu},
    {nullptr, nullptr},
};

// A released block holds a null reference; its storage is never destroyed, which leaves nothing behind.
int PushMenu(lua_State* L, OSMenuP menu)
{
    // The reference is constructed in place before the metatable goes on, so "__gc" finds a valid
    // one and not raw storage.
    new (lua_newuserdata(L, sizeof(OSMenuP))) OSMenuP(std::move(menu));
    ui::EnsureProxyMetatable(L, kMetatable, methods);
    lua_setmetatable(L, -2);
    return 1;
}

}

// Works before any script has opened the module, since PushMenu makes the metatable when it is
// missing.
int PushOSMenu(lua_State* L, OSMenu* menu) { return PushMenu(L, OSMenuP(menu)); }

}

extern "C" int luaopen_qellua_OSMenu(lua_State* L)
{
    using namespace qellua::services;
    return OpenLibrary(L, kMetatable, methods, "OSMenu", functions);
}
