// The script conversions of timecode hot texts: each holds its function's reference until the conversion is
// replaced or its control goes.
#include "qellua/controls/TimecodeConverters.h"

#include "qellua/ui/ScriptCallback.h"
#include "qellua/ui/TextArguments.h"

#include <string_view>

namespace qellua::controls {

namespace {

// The function at index as a callback held under a reference of the main state.
ui::ScriptCallback ScriptConverter(lua_State* L, int index)
{
    // Checked before anything is pushed or referenced, so a wrong argument leaves nothing behind.
    luaL_checktype(L, index, LUA_TFUNCTION);
    // The callback is made from this copy on top; the argument itself stays in its place.
    lua_pushvalue(L, index);
    return ui::ScriptCallback(L);
}

}

std::shared_ptr<UI_HotTextTimecode::ValueToString> MakeScriptValueToString(lua_State* L, int index)
{
    const ui::ScriptCallback convert = ScriptConverter(L, index);
    // The lambda holds its own copy of the callback, so the function stays referenced as long as
    // someone shares this converter, even after the control has replaced it.
    return std::make_shared<UI_HotTextTimecode::ValueToString>([convert](double value) {
        std::u16string text;
        convert.Call(1, [value](lua_State* main) { lua_pushnumber(main, value); return 1; },
                     [&text](lua_State* main) {
                       const int type = lua_type(main, -1);
                       // Numbers count as text here: a formatter returning 12 shows "12". Other
                       // types leave the text empty.
                       if (type != LUA_TSTRING && type != LUA_TNUMBER)
                           return;
                       size_t length = 0;
                       const char* bytes = lua_tolstring(main, -1, &length);
                       text = qelcore::utility::UTF8to16(std::string_view(bytes, length));
                   });
        return text;
    });
}

std::shared_ptr<UI_HotTextTimecode::StringToValue> MakeScriptStringToValue(lua_State* L, int index)
{
    const ui::ScriptCallback convert = ScriptConverter(L, index);
    return std::make_shared<UI_HotTextTimecode::StringToValue>([convert](const std::u16string& text) {
        // Stays -1 unless the parser returns a number, and UpdateValueFromEdit takes -1 as a
        // rejection. A parser therefore cannot deliver -1 as a real value.
        double value = -1.0;
        convert.Call(1, [&text](lua_State* main) { ui::PushText(main, text); return 1; },
                     [&value](lua_State* main) {
                       // Tests the type itself, so the string "12" is not taken as 12, unlike
                       // numeric strings in luaL_checknumber.
                       if (lua_type(main, -1) == LUA_TNUMBER)
                           value = lua_tonumber(main, -1);
                   });
        return value;
    });
}

}
