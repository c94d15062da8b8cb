// Receive-data proxies ("qellua.datatransfer.OSReceiveData"): the toolkit's incoming clipboard or drop data.
#pragma once

#include "toolkit/qelui/datatransfer/DataTransfer.h"

#include "kernel/Tessivar.h"

#include <cstdint>

namespace qellua::datatransfer {

struct ReceiveDataProxy {
    // Set when made: collecting the proxy deletes the data it still holds.
    uint8_t owned;
    // Null once cleared or collected.
    qelui::datatransfer::OSReceiveData* data;
};

// Pushes an owning proxy for the data, handing it back through place when given; returns 1. Native code that
// lends data for one call clears the proxy afterwards (ClearProxyPointer), so that a script that kept it reaches
// nothing and its collection frees nothing.
int PushReceiveDataProxy(lua_State* L, qelui::datatransfer::OSReceiveData* data, ReceiveDataProxy** place = nullptr);
// The proxy at index; the standard argument error for any other value.
ReceiveDataProxy* CheckReceiveDataProxy(lua_State* L, int index);
void ClearProxyPointer(ReceiveDataProxy* proxy);
void EnsureReceiveDataMetatable(lua_State* L);

}
