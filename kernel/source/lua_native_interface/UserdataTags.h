// Tags that mark full userdata made by the kernel: the last 8 bytes hold "ZtHgLua" and a tag byte.
#pragma once

#include <lua.h>

#include <cstddef>

namespace kernel {

// Bytes of the trailer at the end of a tagged userdata.
constexpr size_t taggedTrailerSize = 8;

enum UserdataTag : int {
    untaggedUserdata = -1,
    nativeObjectTag = 1,
    invalidatedObjectTag = 2,
    directObjectTag = 3,  // a direct object instance, its exact class recorded before the trailer
};

// The tag byte of the full userdata at the index; null for untagged userdata and other values.
unsigned char* userdataTagByte(lua_State* state, int index);
// The tag of the full userdata at the index; untaggedUserdata for anything else.
int userdataTag(lua_State* state, int index);
// Changes the tag of an already tagged userdata; false for anything else.
bool setUserdataTag(lua_State* state, int index, int tag);
// Pushes a zero-filled userdata of the size with the tag (above 0) in a trailer behind it.
void* newTaggedUserdata(lua_State* state, size_t size, int tag);
bool hasUserdataTag(lua_State* state, int index, int tag);
// The block when the tag matches, else null.
void* toTaggedUserdata(lua_State* state, int index, int tag);
// The block of a full userdata with the tag; another tag is the program error "bad userdata tag value".
void* checkTaggedUserdata(lua_State* state, int index, int tag);
// Marks a tagged userdata as invalidated.
void invalidateUserdata(lua_State* state, int index);

}
