// os.exit for scripts that run inside an application: the process ends at once with what was written.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua::testing {

// Replaces os.exit([n]) (0 by default): standard output and error flushed, then the process ends with n without
// tearing the application down under the running script.
void ReplaceOsExit(lua_State* L);

}
