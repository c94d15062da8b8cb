// Drawing-supplier proxies ("qellua.vellam.qelSupplierInterface"): one borrowed supplier pointer.
#pragma once

#include "toolkit/qelui/vellam/Drawing.h"

#include "kernel/Tessivar.h"

namespace qellua::vellam {

// The supplier stays the toolkit's: collecting the proxy does nothing. Returns 1.
int PushSupplierProxy(lua_State* L, qelui::vellam::SupplierInterface* supplier);
// The proxy's block at index (its supplier may be null); the standard argument error for any other value.
qelui::vellam::SupplierInterface** CheckSupplierProxy(lua_State* L, int index);
void EnsureSupplierMetatable(lua_State* L);

}
