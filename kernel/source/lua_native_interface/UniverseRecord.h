// The kernel's record of a universe, reached through the word in front of each of its states.
#pragma once

#include "kernel/source/lua_native_interface/ZtExceptions.h"
#include "kernel/source/lua_native_interface/ZtLuaUniverse.h"

#include "lkernel.h"

#include <cstdint>

struct ZtLuaUniverse {
    lua_State* mainState;
    ZtDebugger* debugger;
    int32_t isMainUniverse;
    void* protos;
    ZtExceptionHandlers exceptionHandlers;
    ZtConfigurationHandler configurationHandler;
    ZtDebugHook debugHook;
    int32_t kernelSetupOnly;
};

namespace kernel {

inline ZtLuaUniverse* universeOf(lua_State* state)
{
    return static_cast<ZtLuaUniverse*>(*luai_extraword(state));
}

}
