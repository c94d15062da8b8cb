// Image proxies ("qellua.qelImageInterface"): one counted image reference, null once released.
#pragma once

#include "toolkit/qelui/vellam/Drawing.h"

#include "kernel/Tessivar.h"

namespace qellua::vellam {

// The proxy's block at index; the standard argument error for any other value.
qelui::vellam::ImageP* CheckImageProxy(lua_State* L, int index);

}
