// The bindings' exception with the localised text of an unknown failure.
#include "qellua/utility/LuaException.h"

#include "toolkit/qelcore/config/Localizer.h"

namespace qellua::utility {

LuaException::LuaException()
    : message_(qelcore::utility::UTF16to8(qelcore::config::Localizer::Get()->GetLocalizedString(
          "$$$/qellua/utility/UnknownLuaException=Unknown Lua Exception")))
{
}

}
