// The logging module "qelLogging": one line of the console log per message.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua {

class LoggingUtils {
public:
    // Registers the global table "qelLogging" with doLogMessage and leaves it on the stack.
    static void InitLua(lua_State* L);
};

}
