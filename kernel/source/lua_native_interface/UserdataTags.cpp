// The tag trailer of kernel-made userdata.
#include "kernel/source/lua_native_interface/UserdataTags.h"

#include "kernel/source/lua_native_interface/ProgramErrors.h"

#include <lauxlib.h>

#include <cstdint>
#include <cstring>

namespace kernel {

namespace {

// Marks full userdata with a trailer behind the usable bytes: the seven mark characters, then one
// tag byte. Reading, changing and checking a tag all go through userdataTagByte, which tests type,
// size and mark before giving out the tag's address. The trailer sits at the end, so the
// userdata's own address is also the block's address.
constexpr char tagMark[] = "ZtHgLua";
constexpr size_t trailerSize = taggedTrailerSize;

}

unsigned char* userdataTagByte(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TUSERDATA)
        return nullptr;
    const size_t size = lua_objlen(state, index);
    if (size < trailerSize)
        return nullptr;
    // The length includes the trailer: a 24-byte block has length 32, its mark starts at byte 24
    // and its tag is byte 31.
    auto* trailer = static_cast<unsigned char*>(lua_touserdata(state, index)) + size - trailerSize;
    if (std::memcmp(trailer, tagMark, sizeof tagMark - 1) != 0)
        return nullptr;
    return trailer + trailerSize - 1;
}

int userdataTag(lua_State* state, int index)
{
    const unsigned char* tag = userdataTagByte(state, index);
    return tag ? static_cast<int>(*tag) : static_cast<int>(untaggedUserdata);
}

bool setUserdataTag(lua_State* state, int index, int tag)
{
    unsigned char* tagByte = userdataTagByte(state, index);
    if (tagByte)
        *tagByte = static_cast<unsigned char>(tag);
    return tagByte != nullptr;
}

void* newTaggedUserdata(lua_State* state, size_t size, int tag)
{
    ZT_LUA_REQUIRE(state, 0 < tag);
    // Keeps the addition below from wrapping around to a block smaller than its contents.
    if (size > SIZE_MAX - trailerSize)
        ZtThrowInsufficientMemory();
    auto* block = static_cast<unsigned char*>(lua_newuserdata(state, size + trailerSize));
    std::memset(block, 0, size);
    std::memcpy(block + size, tagMark, trailerSize - 1);
    // The condition itself writes the tag, so it must stay evaluated in every build. Reading it
    // back rejects tags that do not fit a byte: 257 would be stored as 1.
    ZT_REQUIRE_AS(setUserdataTag(state, -1, tag) && userdataTag(state, -1) == tag,
        "ZtLuaInternal_setuserdatatag( L, -1, tag )");
    return block;
}

bool hasUserdataTag(lua_State* state, int index, int tag)
{
    return userdataTag(state, index) == tag;
}

void* toTaggedUserdata(lua_State* state, int index, int tag)
{
    return hasUserdataTag(state, index, tag) ? lua_touserdata(state, index) : nullptr;
}

void* checkTaggedUserdata(lua_State* state, int index, int tag)
{
    luaL_checktype(state, index, LUA_TUSERDATA);
    // A value that is not full userdata has already raised a script argument error; only a missing
    // or different tag gets here.
    if (!hasUserdataTag(state, index, tag))
        ZtThrowProgramError("bad userdata tag value");
    return lua_touserdata(state, index);
}

void invalidateUserdata(lua_State* state, int index)
{
    setUserdataTag(state, index, invalidatedObjectTag);
}

}
