// The theme module: the current theme's colours and fonts, and theme proxies holding one counted reference.
#include "qellua/ThemeModule.h"

#include "qellua/Qellua.h"
#include "qellua/ValueConverters.h"

#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/ui/Theme.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace qellua::theme {

namespace {

using qelui::ui::Theme;

// This registry name identifies the proxy type. NewTheme, CheckProxy and the opener must use the
// same one, or luaL_checkudata rejects the proxies.
const char* const kMetatable = "qellua.qelTheme";

struct Proxy {
    Theme* theme;  // one counted reference; null once released
};

// Any value other than a theme proxy raises an argument error. A released proxy still passes, so
// callers test its theme for null.
Proxy* CheckProxy(lua_State* L, int index)
{
    return static_cast<Proxy*>(luaL_checkudata(L, index, kMetatable));
}

int32_t CheckId(lua_State* L, int index)
{
    return static_cast<int32_t>(luaL_checkinteger(L, index));
}

qelui::vellam::ColorRGBA CheckColour(lua_State* L, int index)
{
    qelui::vellam::ColorRGBA colour;
    vellam::GetColorRGBAFromLua(L, index, colour);
    return colour;
}

int GetColor(lua_State* L)
{
    return vellam::PushColorRGBAToLua(L, qelui::ui::GetColor(CheckId(L, 1)));
}

int HasColor(lua_State* L)
{
    lua_pushboolean(L, Theme::Get()->HasColor(CheckId(L, 1)));
    return 1;
}

int SetColor(lua_State* L)
{
    const int32_t id = CheckId(L, 1);
    Theme::Get()->SetColor(id, CheckColour(L, 2));
    return 0;
}

int GetFontName(lua_State* L)
{
    const std::string name = qelcore::utility::UTF16to8(qelui::ui::GetFontName(CheckId(L, 1)));
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

int GetFontSize(lua_State* L)
{
    lua_pushnumber(L, qelui::ui::GetFontSize(CheckId(L, 1)));
    return 1;
}

int NewTheme(lua_State* L)
{
    auto* proxy = static_cast<Proxy*>(lua_newuserdata(L, sizeof(Proxy)));
    // The pointer is nulled before the metatable brings in __gc, so a collection before the theme
    // is stored finds nothing to release.
    proxy->theme = nullptr;
    luaL_getmetatable(L, kMetatable);
    lua_setmetatable(L, -2);
    proxy->theme = new Theme(442, 3);
    // Takes the proxy's own reference, the one that Release gives back.
    intrusive_ptr_add_ref(proxy->theme);
    return 1;
}

int RegisterTheme(lua_State* L)
{
    Proxy* proxy = CheckProxy(L, 1);
    size_t length = 0;
    const char* name = luaL_checklstring(L, 2, &length);
    // The arguments are checked even for a released proxy, which then registers nothing.
    if (proxy->theme)
        Theme::RegisterTheme(qelcore::utility::UTF8to16({name, length}), proxy->theme);
    return 0;
}

int SetThemeColor(lua_State* L)
{
    Proxy* proxy = CheckProxy(L, 1);
    const int32_t id = CheckId(L, 2);
    const qelui::vellam::ColorRGBA colour = CheckColour(L, 3);
    if (proxy->theme)
        proxy->theme->SetColor(id, colour);
    return 0;
}

// Runs both as the script's explicit call and as __gc. The pointer is cleared before the reference
// is dropped, so a collection after an explicit release, or a second call, does not drop the count
// again.
int Release(lua_State* L)
{
    Proxy* proxy = CheckProxy(L, 1);
    if (Theme* theme = proxy->theme) {
        proxy->theme = nullptr;
        intrusive_ptr_release(theme);
    }
    return 0;
}

int ToString(lua_State* L)
{
    char text[48];
    // A released proxy prints as qelTheme(0x0). With a 64-bit address the text takes 11 + 16 + 1
    // characters and its terminating zero, 29 in all, well within the buffer.
    std::snprintf(text, sizeof text, "qelTheme(0x%" PRIxPTR ")", reinterpret_cast<uintptr_t>(CheckProxy(L, 1)->theme));
    lua_pushstring(L, text);
    return 1;
}

// These go into the metatable itself, which is also its own __index, so scripts reach the methods
// and Lua finds __tostring and __gc in one table.
const luaL_Reg methods[] = {
    {"SetThemeColor", SetThemeColor},
    {"Release", Release},
    {"__tostring", ToString},
    {"__gc", Release},
    {nullptr, nullptr},
};

const luaL_Reg functions[] = {
    {"GetColor", GetColor},
    {"HasColor", HasColor},
    {"SetColor", SetColor},
    {"GetFontName", GetFontName},
    {"GetFontSize", GetFontSize},
    {"NewTheme", NewTheme},
    {"RegisterTheme", RegisterTheme},
    {nullptr, nullptr},
};

struct Constant {
    const char* name;
    lua_Integer value;
};

// Several names share an id. Color_TabBackground and Color_MultiColumnTreeBackground are both 277,
// so setting the colour through one name also changes what the other reads.
const Constant constants[] = {
    {"Color_TabBackground", 277},
    {"Color_StaticTextNormalText", 434},
    {"Color_StaticTextDisableText", 435},
    {"Color_TextOnDarkBackground", 434},
    {"Color_ToolBarWellStartGradient", 392},
    {"Color_ToolBarWellEndGradient", 391},
    {"Color_MultiColumnTreeBackground", 277},
    {"Color_MultiTreeHeaderText", 434},
    {"Color_MultiColumnTreeRowLine", 236},
    {"Text_Main_Large", 0},
    {"Text_Main_Small", 1},
    {"Text_Title", 2},
    {"kColor_ApplicationDomainStart", qelui::ui::kColor_ApplicationDomainStart},
};

}

int luaopen_qelluaTheme(lua_State* L)
{
    // On a repeated opening this pushes the metatable that already exists, and the fields are
    // written again.
    luaL_newmetatable(L, kMetatable);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    // With a null name, luaL_register fills the table on top of the stack, here the metatable. The
    // next call then pushes "Theme" above it, which is the table the constants go into.
    luaL_register(L, nullptr, methods);
    luaL_register(L, "Theme", functions);
    for (const Constant& constant : constants) {
        lua_pushinteger(L, constant.value);
        lua_setfield(L, -2, constant.name);
    }
    // Only the top value, the "Theme" table, is returned; the metatable beneath it stays in the
    // registry.
    return 1;
}

}

extern "C" int luaopen_qellua_qelTheme(lua_State* L)
{
    return qellua::theme::luaopen_qelluaTheme(L);
}
