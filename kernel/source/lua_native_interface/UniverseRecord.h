// The kernel's record of a universe, reached through the word in front of each of its states.
#pragma once

#include "kernel/source/lua_native_interface/ZtExceptions.h"
#include "kernel/source/lua_native_interface/ZtLuaChunk.h"
#include "kernel/source/lua_native_interface/ZtLuaUniverse.h"

#include "lkernel.h"

#include <cstdint>

namespace kernel::debugger {
struct DebuggedUniverse;
}

struct ZtLuaUniverse {
    lua_State* mainState;
    ZtDebugger* debugger;
    int32_t isMainUniverse;
    void* protos;
    ZtExceptionHandlers exceptionHandlers;
    ZtConfigurationHandler configurationHandler;
    ZtDebugHook debugHook;
    int32_t kernelSetupOnly;
    ZtCodeCaptureHook codeCaptureHook;  // told of every chunk loaded while a debugger is attached
    int32_t codeCapturing;  // chunks then keep their text in a wrapper of their environment
    kernel::debugger::DebuggedUniverse* debuggerAttachment;  // what the debugger keeps of the universe
};

namespace kernel {

// Opens a universe; null on any failure.
ZtLuaUniverse* openUniverse(ZtDebugger* debugger, bool isMainUniverse, const char* name, bool kernelSetupOnly);

inline ZtLuaUniverse* universeOf(lua_State* state)
{
    return static_cast<ZtLuaUniverse*>(*luai_extraword(state));
}

}
