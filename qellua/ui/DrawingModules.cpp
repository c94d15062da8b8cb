// The modules of surfaces ("qellua.vellam.qelSurfaceInterface"), drawing contexts ("qellua.vellam.qelVellam") and
// suppliers ("qellua.vellam.qelSupplier").
#include "qellua/ui/DrawingModuleTable.h"
#include "qellua/ui/DrawingText.h"
#include "qellua/ui/MethodFrame.h"
#include "qellua/ui/OwnedVellam.h"
#include "qellua/ui/SupplierProxy.h"
#include "qellua/ui/SurfaceProxy.h"
#include "qellua/ui/SurfaceRegistry.h"
#include "qellua/ui/VellamMethods.h"

#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

namespace qellua::vellam {

namespace {

using qelui::vellam::FontP;
using qelui::vellam::SupplierInterface;

// Opens the three drawing modules and implements the functions of "qelVellam". NewVellam makes a
// context for a surface proxy, while the text functions convert the script's string and get a font
// through ReadFont. A missing surface or font makes these functions return no value instead of
// raising an error. Each opener ensures its proxy metatable, pops it and leaves just the module
// table as its result.
SupplierInterface* OSDrawSupplier()
{
    qelui::ui::UI_NodeManager* manager = qelui::ui::UI_NodeManager::Get(false);
    return manager ? manager->GetOSDrawSupplier() : nullptr;
}

// The font of the size at sizeIndex and the name after it, from the operating system's supplier.
FontP ReadFont(lua_State* L, int sizeIndex)
{
    // Size and name are neighbouring arguments: MeasureStringWidth reads them at 2 and 3,
    // TruncateString at 3 and 4 because the width comes before them.
    const float size = ReadTextSize(L, sizeIndex);
    const std::u16string name = ReadFontName(L, sizeIndex + 1);
    SupplierInterface* supplier = OSDrawSupplier();
    return supplier ? supplier->NewFont(name, 0, size) : nullptr;
}

std::u16string ReadText(lua_State* L, int index)
{
    size_t length = 0;
    // The length is passed on because a Lua string may contain zero bytes.
    const char* text = luaL_checklstring(L, index, &length);
    return ToUTF16(text, length);
}

int NewVellam(lua_State* L)
{
    SurfaceProxy* proxy = CheckSurfaceProxy(L, 1);
    // The proxy can outlive its surface pointer, so a null one is tested before the supplier is
    // asked for.
    if (!proxy->surface)
        return 0;
    SupplierInterface* supplier = proxy->surface->GetSupplier();
    // The surface's own supplier is preferred; the operating system's is used only when the
    // surface has none.
    auto* context = new OwnedVellam(supplier ? supplier : OSDrawSupplier(), proxy->surface);
    PushOwnedVellamProxy(L, context);
    SetContextUser(context, proxy);
    return 1;
}

int MeasureStringWidth(lua_State* L)
{
    const std::u16string text = ReadText(L, 1);
    const FontP font = ReadFont(L, 2);
    // Null covers both a missing supplier and a font that couldn't be made.
    if (!font)
        return 0;
    lua_pushnumber(L, font->MeasureString(text, -1));
    return 1;
}

int TruncateString(lua_State* L)
{
    const std::u16string text = ReadText(L, 1);
    const auto width = static_cast<float>(luaL_checknumber(L, 2));
    const FontP font = ReadFont(L, 3);
    if (!font)
        return 0;
    const std::string truncated = qelcore::utility::UTF16to8(
        qelui::vellam::TruncateString(*font, text, qelui::vellam::kTextTruncation_EndEllipsis, width));
    // Lua copies the bytes, so the local string may go away on return.
    lua_pushlstring(L, truncated.data(), truncated.size());
    return 1;
}

int SetRedrawDebugDelay(lua_State* L)
{
    qelui::vellam::SetRedrawDebugDelay(qellua::ui::CheckInteger<uint32_t>(L, 1));
    return 0;
}

const luaL_Reg vellamFunctions[] = {
    {"NewVellam", NewVellam},
    {"MeasureStringWidth", MeasureStringWidth},
    {"TruncateString", TruncateString},
    {"SetRedrawDebugDelay", SetRedrawDebugDelay},
    {nullptr, nullptr},
};

// This list has no closing entry, unlike the function lists, because its length is passed along.
const ModuleInteger surfaceConstants[] = {
    {"kAntiAliasPolicy_None", qelui::vellam::kAntiAliasPolicy_None},
    {"kAntiAliasPolicy_Med", qelui::vellam::kAntiAliasPolicy_Med},
    {"kAntiAliasPolicy_High", qelui::vellam::kAntiAliasPolicy_High},
    {"kTextAlignment_Left", qelui::vellam::kTextAlignment_Left},
    {"kTextAlignment_Center", qelui::vellam::kTextAlignment_Center},
    {"kTextAlignment_Right", qelui::vellam::kTextAlignment_Right},
    {"kTextAlignment_Default", qelui::vellam::kTextAlignment_Default},
    {"kTextTruncation_None", qelui::vellam::kTextTruncation_None},
    {"kTextTruncation_End", qelui::vellam::kTextTruncation_End},
    {"kTextTruncation_EndEllipsis", qelui::vellam::kTextTruncation_EndEllipsis},
    {"kTextTruncation_PathEllipsis", qelui::vellam::kTextTruncation_PathEllipsis},
};

}

int luaopen_qelSurfaceInterface(lua_State* L)
{
    EnsureSurfaceMetatable(L);
    lua_pop(L, 1);
    // Dividing the sizes gives the entry count, 11 here, so a constant added to the array is
    // picked up without another change.
    return OpenModuleTable(L, "qelSurfaceInterface", nullptr, surfaceConstants,
                           sizeof surfaceConstants / sizeof surfaceConstants[0]);
}

int luaopen_qelluaVellam(lua_State* L)
{
    EnsureVellamMetatable(L);
    lua_pop(L, 1);
    return OpenModuleTable(L, "qelVellam", vellamFunctions);
}

int luaopen_qelluaSupplier(lua_State* L)
{
    EnsureSupplierMetatable(L);
    lua_pop(L, 1);
    // The table gets no functions or constants here. Its global name is "qelSupplierInterface",
    // although the module is required as "qellua.vellam.qelSupplier".
    return OpenModuleTable(L, "qelSupplierInterface", nullptr);
}

}

extern "C" {

// Lua's require replaces the dots of a module name with underscores and looks for "luaopen_" plus
// the result, so "qellua.vellam.qelVellam" needs luaopen_qellua_vellam_qelVellam. C linkage keeps
// these names unmangled, and renaming one breaks its require.
int luaopen_qellua_vellam_qelSurfaceInterface(lua_State* L) { return qellua::vellam::luaopen_qelSurfaceInterface(L); }
int luaopen_qellua_vellam_qelVellam(lua_State* L) { return qellua::vellam::luaopen_qelluaVellam(L); }
int luaopen_qellua_vellam_qelSupplier(lua_State* L) { return qellua::vellam::luaopen_qelluaSupplier(L); }

}
