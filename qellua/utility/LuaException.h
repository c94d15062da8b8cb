// The bindings' exception: a UTF-8 message, nothing more.
#pragma once

#include "toolkit/qelcore/utility/Strings.h"

#include <utility>

namespace qellua::utility {

class LuaException {
public:
    // The localised text of "$$$/qellua/utility/UnknownLuaException=Unknown Lua Exception".
    LuaException();
    explicit LuaException(qelcore::utility::UTF8String message) : message_(std::move(message)) {}

    qelcore::utility::UTF8String GetMessage() const { return message_; }

private:
    qelcore::utility::UTF8String message_;
};

}
