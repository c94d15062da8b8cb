// The stand-in image: a userdata holding the picture's rows and a share of what keeps them.
#include "tools/script/ImageStandIn.h"

#include "tools/texture/PngRgba.h"

#include "kernel/Tessivar.h"

#include <cstring>
#include <new>
#include <string>

namespace tools {

namespace {

const char* const metatableName = "telemetry-script.Image";

struct Image {
    const std::uint8_t* rows;
    std::int32_t width;
    std::int32_t height;
    std::int64_t bytesPerRow;
    std::shared_ptr<const void> owner;  // empty once released
};

Image& checkImage(lua_State* L)
{
    return *static_cast<Image*>(luaL_checkudata(L, 1, metatableName));
}

// Also the collection: an emptied share owns nothing, so a second call frees nothing.
int release(lua_State* L)
{
    checkImage(L).owner.reset();
    return 0;
}

int getWidth(lua_State* L)
{
    const Image& image = checkImage(L);
    if (!image.owner)
        return 0;
    lua_pushinteger(L, image.width);
    return 1;
}

int getHeight(lua_State* L)
{
    const Image& image = checkImage(L);
    if (!image.owner)
        return 0;
    lua_pushinteger(L, image.height);
    return 1;
}

int saveAsPng(lua_State* L)
{
    const Image& image = checkImage(L);
    if (!image.owner)
        return 0;
    size_t length = 0;
    const char* path = luaL_checklstring(L, 2, &length);
    // A path cut at a zero byte would name another file.
    const bool written = std::memchr(path, 0, length) == nullptr &&
                         texture::writeBgraPng(std::string(path, length), std::uint32_t(image.width),
                                               std::uint32_t(image.height), image.rows, image.bytesPerRow);
    lua_pushboolean(L, written);
    return 1;
}

const luaL_Reg methods[] = {
    {"GetWidth", getWidth}, {"GetHeight", getHeight}, {"SaveAsPNG", saveAsPng},
    {"Release", release},   {"__gc", release},        {nullptr, nullptr},
};

}

int pushImageStandIn(lua_State* L, const std::uint8_t* rows, std::int32_t width, std::int32_t height,
                     std::int64_t bytesPerRow, std::shared_ptr<const void> owner)
{
    new (lua_newuserdata(L, sizeof(Image))) Image{rows, width, height, bytesPerRow, std::move(owner)};
    if (luaL_newmetatable(L, metatableName) != 0) {
        lua_pushvalue(L, -1);
        lua_setfield(L, -2, "__index");
        luaL_register(L, nullptr, methods);
    }
    lua_setmetatable(L, -2);
    return 1;
}

}
