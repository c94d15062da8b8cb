// Tags that mark full userdata made by the kernel: the last 8 bytes hold "ZtHgLua" and a tag byte.
#pragma once

#include <lua.h>

namespace kernel {

enum UserdataTag : int {
    untaggedUserdata = -1,
    nativeObjectTag = 1,
    invalidatedObjectTag = 2,
};

// The tag of the full userdata at the index; untaggedUserdata for anything else.
int userdataTag(lua_State* state, int index);

}
