// Script functions as the timecode hot text's conversions, called on the universe's main state.
#pragma once

#include "qellua/controls/UI_HotTextTimecode.h"

#include "kernel/Tessivar.h"

namespace qellua::controls {

// The function at index (the standard argument error for any other value); a formatter failing or answering
// neither a string nor a number gives "".
std::shared_ptr<UI_HotTextTimecode::ValueToString> MakeScriptValueToString(lua_State* L, int index);
// The function at index; a parser failing or answering no number gives -1, the rejection.
std::shared_ptr<UI_HotTextTimecode::StringToValue> MakeScriptStringToValue(lua_State* L, int index);

}
