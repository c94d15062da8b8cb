// Script methods of the editor view made from the editor's operations: arguments after the view are read by the
// operation's parameter types, results pushed by its result type, and a view without an editor gives nothing (or
// 0 where scripts count on a number).
#pragma once

#include "qellua/ui/MethodFrame.h"
#include "qellua/ui/TextEditorView.h"
#include "qellua/ValueConverters.h"

#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

namespace qellua::ui::editorview {

using qeltexteditor::TextString;
using qeltexteditor::UI_TextEditor;

// Integers as the script's number truncated (non-numbers 0), flags by the script truth rule, texts up to their
// first zero byte, colours from colour tables.
template <typename Value>
Value ReadArgument(lua_State* L, int index)
{
    if constexpr (std::is_same_v<Value, bool>)
        return lua_toboolean(L, index) != 0;
    else if constexpr (std::is_same_v<Value, TextString>)
        return TextString(luaL_checkstring(L, index));
    else if constexpr (std::is_same_v<Value, qelui::vellam::ColorRGBA>) {
        qelui::vellam::ColorRGBA colour;
        vellam::GetColorRGBAFromLua(L, index, colour);
        return colour;
    } else if constexpr (std::is_enum_v<Value>)
        return static_cast<Value>(ToInteger32(lua_tonumber(L, index)));
    else
        return ToInteger32(lua_tonumber(L, index));
}

template <typename Value>
int PushResult(lua_State* L, const Value& value)
{
    if constexpr (std::is_same_v<Value, bool>)
        lua_pushboolean(L, value);
    else if constexpr (std::is_same_v<Value, TextString>)
        lua_pushstring(L, value.c_str());
    else if constexpr (std::is_same_v<Value, qelui::vellam::ColorRGBA>)
        vellam::PushColorRGBAToLua(L, value);
    else
        lua_pushinteger(L, static_cast<lua_Integer>(value));
    return 1;
}

template <typename Operation>
struct OperationTraits;

template <typename Result, typename... Parameters>
struct OperationTraits<Result (UI_TextEditor::*)(Parameters...)> {
    using ResultType = Result;
    using Arguments = std::tuple<std::decay_t<Parameters>...>;
};

template <typename Arguments, size_t... I>
Arguments ReadArguments([[maybe_unused]] lua_State* L, std::index_sequence<I...>)
{
    // Braced initialisation reads them from the first on, so the first bad argument is the one reported.
    return Arguments{ReadArgument<std::tuple_element_t<I, Arguments>>(L, static_cast<int>(2 + I))...};
}

// The view's editor, held for the call (a script called back may drop the view), or null when the view has dropped
// it.
inline boost::intrusive_ptr<HookedTextEditor> EditorOf(lua_State* L) { return CheckTextEditorView(L, 1).editor; }

enum class Absent { Nothing, Zero };

template <auto operation, Absent absent = Absent::Nothing>
int EditorMethod(lua_State* L)
{
    using Traits = OperationTraits<decltype(operation)>;
    using Arguments = typename Traits::Arguments;
    const boost::intrusive_ptr<HookedTextEditor> editor = EditorOf(L);
    if (!editor) {
        if constexpr (absent == Absent::Zero)
            return PushResult(L, 0);
        return 0;
    }
    Arguments arguments = ReadArguments<Arguments>(L, std::make_index_sequence<std::tuple_size_v<Arguments>>());
    const auto call = [&editor](auto&&... values) { return (editor.get()->*operation)(values...); };
    if constexpr (std::is_void_v<typename Traits::ResultType>) {
        std::apply(call, arguments);
        return 0;
    } else
        return PushResult(L, std::apply(call, arguments));
}

}
