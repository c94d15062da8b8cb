// The script conversions of timecode hot texts: each holds its function's reference until the conversion is
// replaced or its control goes.
#include "qellua/controls/TimecodeConverters.h"

#include "qellua/ui/BoundFunction.h"
#include "qellua/ui/ScriptFunctions.h"
#include "qellua/ui/TextArguments.h"

#include <string_view>

namespace qellua::controls {

namespace {

using ui::BoundFunction;

// A script function under a registry reference of the main state, released with the last copy of the holder.
class HeldFunction {
public:
    HeldFunction(lua_State* L, int index) : function_{lua_getmainstate(L), 0}
    {
        luaL_checktype(L, index, LUA_TFUNCTION);
        lua_pushvalue(L, index);
        function_.reference = ui::ReferenceTop(L);
    }
    ~HeldFunction() { ui::ReleaseReference(function_.main, function_.reference); }
    HeldFunction(const HeldFunction&) = delete;
    HeldFunction& operator=(const HeldFunction&) = delete;

    // Calls the function with the argument push(main) pushes, one result asked for; read(main) reads it when the
    // call succeeded. The main state's stack is left as found.
    template <typename Push, typename Read>
    void Call(Push&& push, Read&& read) const
    {
        if (!ui::CanCall(function_, 3))
            return;
        lua_State* main = function_.main;
        const ui::StackKeeper keeper(main);
        lua_rawgeti(main, LUA_REGISTRYINDEX, function_.reference);
        push(main);
        if (lua_pcall(main, 1, 1, 0) == 0)
            read(main);
    }

private:
    BoundFunction function_;
};

}

std::shared_ptr<UI_HotTextTimecode::ValueToString> MakeScriptValueToString(lua_State* L, int index)
{
    const auto held = std::make_shared<HeldFunction>(L, index);
    return std::make_shared<UI_HotTextTimecode::ValueToString>([held](double value) {
        std::u16string text;
        held->Call([value](lua_State* main) { lua_pushnumber(main, value); },
                   [&text](lua_State* main) {
                       const int type = lua_type(main, -1);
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
    const auto held = std::make_shared<HeldFunction>(L, index);
    return std::make_shared<UI_HotTextTimecode::StringToValue>([held](const std::u16string& text) {
        double value = -1.0;
        held->Call([&text](lua_State* main) { ui::PushText(main, text); },
                   [&value](lua_State* main) {
                       if (lua_type(main, -1) == LUA_TNUMBER)
                           value = lua_tonumber(main, -1);
                   });
        return value;
    });
}

}
