// Image proxies: their push, check, methods and module "qellua.vellam.qelImageInterface".
#include "qellua/ui/ImageProxy.h"

#include "qellua/ui/DrawingModuleTable.h"
#include "qellua/ui/ProxyMetatable.h"

#include "toolkit/qelcore/utility/Strings.h"

#include <cstring>
#include <new>

namespace qellua::vellam {

namespace {

using qelui::vellam::ImageP;

// Lets scripts hold toolkit images as Lua userdata. newProxyFromImage builds a counted reference
// inside the userdata block and attaches the metatable registered under this name; the methods get
// the reference back through CheckImageProxy. Release empties the reference but leaves the proxy
// usable as a value, so the methods test for a null image before using it.
const char* const kMetatable = "qellua.qelImageInterface";

// Serves as both the script method and the collector's __gc. An early release is harmless to the
// later collection, since resetting an empty reference does nothing.
int Release(lua_State* L)
{
    CheckImageProxy(L, 1)->reset();
    return 0;
}

int ToString(lua_State* L)
{
    return qellua::ui::PushAddressText(L, "ImageInterface", CheckImageProxy(L, 1)->get());
}

int GetWidth(lua_State* L)
{
    const ImageP& image = *CheckImageProxy(L, 1);
    // A dead proxy returns no value, which a script sees as nil in an assignment.
    if (!image)
        return 0;
    lua_pushinteger(L, image->GetWidth());
    return 1;
}

int GetHeight(lua_State* L)
{
    const ImageP& image = *CheckImageProxy(L, 1);
    if (!image)
        return 0;
    lua_pushinteger(L, image->GetHeight());
    return 1;
}

int SaveAsPNG(lua_State* L)
{
    const ImageP& image = *CheckImageProxy(L, 1);
    // Tested before the path is read, so a dead proxy returns nothing even when the path argument
    // is bad.
    if (!image)
        return 0;
    size_t length = 0;
    const char* path = luaL_checklstring(L, 2, &length);
    // A path cut at a zero byte would name another file.
    const bool written = std::memchr(path, 0, length) == nullptr &&
                         image->WriteAsPNG(qelcore::utility::UTF8to16(std::string_view(path, length)));
    lua_pushboolean(L, written);
    return 1;
}

const luaL_Reg methods[] = {
    {"__gc", Release},     {"__tostring", ToString},   {"GetWidth", GetWidth}, {"GetHeight", GetHeight},
    {"SaveAsPNG", SaveAsPNG}, {"Release", Release}, {nullptr, nullptr},
};

}

void EnsureImageMetatable(lua_State* L)
{
    qellua::ui::EnsureProxyMetatable(L, kMetatable, methods);
}

qelui::vellam::ImageP* CheckImageProxy(lua_State* L, int index)
{
    return static_cast<ImageP*>(luaL_checkudata(L, index, kMetatable));
}

int newProxyFromImage(lua_State* L, ImageP image)
{
    void* block = lua_newuserdata(L, sizeof(ImageP));
    // Lua hands out raw memory, so the reference is constructed in place. The metatable follows
    // only afterwards, so __gc cannot meet an unconstructed block.
    new (block) ImageP(std::move(image));
    EnsureImageMetatable(L);
    lua_setmetatable(L, -2);
    return 1;
}

int luaopen_qelImageInterface(lua_State* L)
{
    EnsureImageMetatable(L);
    // The metatable is only wanted in the registry here, so its copy on the stack goes.
    lua_pop(L, 1);
    return OpenModuleTable(L, "ImageInterface", nullptr);
}

}

extern "C" int luaopen_qellua_vellam_qelImageInterface(lua_State* L)
{
    return qellua::vellam::luaopen_qelImageInterface(L);
}
