// Reading the tag trailer of kernel-made userdata.
#include "kernel/source/lua_native_interface/UserdataTags.h"

#include <cstring>

namespace kernel {

namespace {

constexpr char tagMark[] = "ZtHgLua";
constexpr size_t trailerSize = 8;

}

int userdataTag(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TUSERDATA)
        return untaggedUserdata;
    const size_t size = lua_objlen(state, index);
    if (size < trailerSize)
        return untaggedUserdata;
    const auto* trailer = static_cast<const unsigned char*>(lua_touserdata(state, index)) + size - trailerSize;
    if (std::memcmp(trailer, tagMark, sizeof tagMark - 1) != 0)
        return untaggedUserdata;
    return trailer[trailerSize - 1];
}

}
