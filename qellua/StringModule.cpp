// The string module "qelString": fourteen working functions and twenty-four reserved names that do nothing.
#include "qellua/StringModule.h"

#include "qellua/ByteRegex.h"
#include "qellua/Qellua.h"

#include "toolkit/qelcore/config/Localizer.h"
#include "toolkit/qelcore/utility/Strings.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace qellua {

namespace {

using qelcore::utility::ToLowerCase;
using qelcore::utility::ToUpperCase;
using qelcore::utility::UTF16to8;
using qelcore::utility::UTF8to16;

// The view covers the whole string, zero bytes included, and points into memory Lua owns. It is
// valid only while the string stays reachable, here as an argument on the stack. A number argument
// is converted to a string in place.
std::string_view CheckBytes(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, index, &length);
    return {text, length};
}

// Up to the first zero byte.
std::string_view CheckCText(lua_State* L, int index)
{
    const char* text = luaL_checkstring(L, index);
    return {text, std::strlen(text)};
}

void PushBytes(lua_State* L, std::string_view bytes)
{
    lua_pushlstring(L, bytes.data(), bytes.size());
}

// A 1-based byte position of an argument: the default when absent or nil, negative counting from the end, else
// 1 .. length or the function's position error.
int32_t CheckBytePosition(lua_State* L, int index, size_t length, const char* function, int32_t byDefault)
{
    // The height is taken first because it decides whether the argument is absent and turns a
    // negative stack index into an absolute one.
    const int top = lua_gettop(L);
    if (index > top || lua_isnil(L, index))
        return byDefault;
    if (index < 0)
        index += top + 1;
    int64_t position = static_cast<int32_t>(luaL_checkinteger(L, index));
    // Counting from the end, -1 is the last byte: with length 5 it becomes -1 + 5 + 1 = 5, and -5
    // becomes 1. Position -6 becomes 0 and fails the range check below.
    if (position < 0)
        position += static_cast<int64_t>(length) + 1;
    // An explicit position in an empty text fails here, since no value lies in 1 .. 0. The default
    // returned above skips this check, so callers can receive 1 for an empty text.
    if (position < 1 || position > static_cast<int64_t>(length))
        luaL_error(L, "%s: Invalid stack position", function);
    return static_cast<int32_t>(position);
}

// Raises the message exactly as the regular expression code gave it. Unlike luaL_error, lua_error
// puts no script position in front.
int RaiseEngineError(lua_State* L, const std::string& error)
{
    lua_pushlstring(L, error.data(), error.size());
    return lua_error(L);
}

// Serves the reserved names: it checks no argument and returns no value, so a call used as an
// expression gives nil.
int Nothing(lua_State*)
{
    return 0;
}

int GetCharB(lua_State* L)
{
    const std::string_view text = CheckBytes(L, 1);
    // Makes the position mandatory. CheckBytePosition alone would accept nil or a missing argument
    // and use its default of 1.
    luaL_checkinteger(L, 2);
    const int32_t position = CheckBytePosition(L, 2, text.size(), "GetCharB", 1);
    PushBytes(L, text.substr(static_cast<size_t>(position - 1), 1));
    return 1;
}

// The byte at the position, the terminating zero of an empty text included.
template <bool (*Test)(unsigned char)>
int ClassifyByte(lua_State* L, const char* function)
{
    const std::string_view text = CheckBytes(L, 1);
    const int32_t position = CheckBytePosition(L, 2, text.size(), function, 1);
    lua_pushboolean(L, Test(static_cast<unsigned char>(text.data()[position - 1])));
    return 1;
}

// Matches the space and the codes 9 to 13, tab to carriage return. The ranges are fixed, so the C
// locale has no influence.
bool IsCSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsCAlpha(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int IsSpaceB(lua_State* L)
{
    return ClassifyByte<IsCSpace>(L, "IsSpaceB");
}

int IsAlphaB(lua_State* L)
{
    return ClassifyByte<IsCAlpha>(L, "IsAlphaB");
}

int Localize(lua_State* L)
{
    const std::string_view key = CheckBytes(L, 1);
    // An empty key gives no result at all, not an empty string.
    if (key.empty())
        return 0;
    const std::string text = UTF16to8(qelcore::config::Localizer::Get()->GetLocalizedString(key));
    PushBytes(L, text);
    return 1;
}

int ReplaceInString(lua_State* L)
{
    if (lua_gettop(L) < 2)
        return 0;
    const std::string_view pattern = CheckBytes(L, 1);
    // An empty pattern or an empty first replacement gives no result. Later replacements may be
    // empty and still count.
    if (pattern.empty() || CheckBytes(L, 2).empty())
        return 0;
    std::vector<std::u16string> replacements;
    // The first nil or missing argument ends the list, so replacements after a nil are not seen.
    for (int index = 2; !lua_isnoneornil(L, index); ++index)
        replacements.push_back(UTF8to16(CheckBytes(L, index)));
    PushBytes(L, UTF16to8(qelcore::utility::ReplaceInString(UTF8to16(pattern), replacements)));
    return 1;
}

// Cuts by bytes, not characters, so a multi-byte UTF-8 sequence can be split. A count that is
// absent, nil or 0 means the rest of the text.
int SubstringB(lua_State* L)
{
    const std::string_view text = CheckBytes(L, 1);
    const int64_t start = static_cast<int32_t>(luaL_checkinteger(L, 2));
    int64_t count = 0;
    if (!lua_isnoneornil(L, 3))
        count = static_cast<int32_t>(luaL_checkinteger(L, 3));
    if (start == 0 || count < 0)
        return luaL_error(L, "SubstringB: Bad character count, must be >= 0");
    const int64_t length = static_cast<int64_t>(text.size());
    // A start outside the text is clamped, not refused. For "hello", start -3 gives offset 5 - 3 =
    // 2 and so "llo"; start 9 is clamped to offset 4 and gives "o"; start -9 gives offset 0. The
    // inner maximum keeps the upper bound at 0 for an empty text.
    const int64_t first = std::clamp<int64_t>(start > 0 ? start - 1 : length + start, 0, std::max<int64_t>(length - 1, 0));
    const int64_t left = std::max<int64_t>(length - first, 0);
    PushBytes(L, text.substr(static_cast<size_t>(first), static_cast<size_t>(count > 0 ? std::min(count, left) : left)));
    return 1;
}

int Trim(lua_State* L)
{
    PushBytes(L, TrimBytes(CheckCText(L, 1)));
    return 1;
}

int MatchB(lua_State* L)
{
    const std::string_view text = CheckBytes(L, 1);
    const std::string_view pattern = CheckCText(L, 2);
    // The position must be checked before it is used as a pointer offset below. For an empty text
    // the default 1 points at the terminating zero, so the searched part is empty.
    const int32_t init = CheckBytePosition(L, 3, text.size(), "MatchB", 1);
    // The search ends at the first zero byte after init.
    const std::string_view searched(text.data() + init - 1, std::strlen(text.data() + init - 1));
    std::optional<ByteMatch> found;
    std::string error;
    // False means the search itself failed and error holds the message; a search that merely finds
    // nothing succeeds and leaves found empty.
    if (!SearchBytes(searched, pattern, found, error))
        return RaiseEngineError(L, error);
    if (!found) {
        lua_pushnil(L);
        return 1;
    }
    // The found position counts from init, so adding init makes it a 1-based position in the whole
    // text. The second result is one past the match: finding "bc" in "abcd" from 1 returns 1 + 1 =
    // 2 and 2 + 2 = 4. An empty match returns the same number twice.
    const lua_Integer first = init + static_cast<lua_Integer>(found->position);
    lua_pushinteger(L, first);
    lua_pushinteger(L, first + static_cast<lua_Integer>(found->length));
    return 2;
}

int ReplaceB(lua_State* L)
{
    const std::string_view text = CheckBytes(L, 1);
    const std::string_view pattern = CheckCText(L, 2);
    const std::string_view format = CheckBytes(L, 3);
    const int32_t init = CheckBytePosition(L, 4, text.size(), "ReplaceB", 1);
    bool all = true;
    if (!lua_isnoneornil(L, 5)) {
        // Only a real boolean is accepted. Without this check any number or string, even 0, would
        // count as true.
        luaL_checktype(L, 5, LUA_TBOOLEAN);
        all = lua_toboolean(L, 5) != 0;
    }
    // Bytes before init are copied unchanged and stay out of the search. With init 3 and the text
    // "aaaa", the first two bytes are kept and only the last two can be replaced.
    const size_t kept = static_cast<size_t>(init - 1);
    std::string output(text.substr(0, kept));
    std::string error;
    if (!ReplaceBytes(text.substr(kept), pattern, format, all, output, error))
        return RaiseEngineError(L, error);
    lua_pushstring(L, output.c_str());
    return 1;
}

// Orders by byte value up to the first zero byte, without regard to the locale. The sign of strcmp
// is reduced to -1, 0 or 1, since its magnitude is unspecified.
int Compare(lua_State* L)
{
    const int order = std::strcmp(luaL_checkstring(L, 1), luaL_checkstring(L, 2));
    lua_pushinteger(L, (order > 0) - (order < 0));
    return 1;
}

// The mapping is a template argument, so each instance is a plain lua_CFunction that can stand in
// the function table. The text goes through UTF-16 and back, and its byte length may change.
template <std::u16string (*Mapping)(std::u16string_view)>
int MapCase(lua_State* L)
{
    PushBytes(L, UTF16to8(Mapping(UTF8to16(CheckBytes(L, 1)))));
    return 1;
}

int ToUTF16Bytes(lua_State* L)
{
    const std::u16string units = UTF8to16(CheckBytes(L, 1));
    std::string bytes(units.size() * 2, '\0');
    for (size_t i = 0; i < units.size(); ++i) {
        // The low byte goes first whatever the machine's byte order: U+20AC becomes AC 20. No
        // terminating zero unit is added.
        bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
    PushBytes(L, bytes);
    return 1;
}

int FromUTF16Bytes(lua_State* L)
{
    const std::string_view bytes = CheckBytes(L, 1);
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // The condition needs a full pair, so an odd last byte is ignored: 41 00 42 yields just "A". A
    // zero unit ends the text early.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    PushBytes(L, UTF16to8(units));
    return 1;
}

// luaL_register stops at the null pair, so new entries go before it.
const luaL_Reg functions[] = {
    {"GetChar", Nothing},
    {"GetCharB", GetCharB},
    {"GetCharBytePos", Nothing},
    {"GetCharPosB", Nothing},
    {"GetLength", Nothing},
    {"IsStringAscii", Nothing},
    {"IsAscii", Nothing},
    {"IsAsciiB", Nothing},
    {"IsSpace", Nothing},
    {"IsSpaceB", IsSpaceB},
    {"IsAlpha", Nothing},
    {"IsAlphaB", IsAlphaB},
    {"IsPunct", Nothing},
    {"IsPunctB", Nothing},
    {"IsNumber", Nothing},
    {"IsNumberB", Nothing},
    {"IsControl", Nothing},
    {"IsControlB", Nothing},
    {"IsUpper", Nothing},
    {"IsUpperB", Nothing},
    {"IsLower", Nothing},
    {"IsLowerB", Nothing},
    {"Localize", Localize},
    {"ReplaceInString", ReplaceInString},
    {"Substring", Nothing},
    {"SubstringB", SubstringB},
    {"Trim", Trim},
    {"TrimLeft", Nothing},
    {"TrimRight", Nothing},
    {"Match", Nothing},
    {"MatchB", MatchB},
    {"Replace", Nothing},
    {"ReplaceB", ReplaceB},
    {"Compare", Compare},
    {"ToUpper", MapCase<ToUpperCase>},
    {"ToLower", MapCase<ToLowerCase>},
    {"UTF8to16", ToUTF16Bytes},
    {"UTF16to8", FromUTF16Bytes},
    {nullptr, nullptr},
};

}

void RegisterStringModule(lua_State* L)
{
    luaL_register(L, "qelString", functions);
}

}

// The C linkage keeps the symbol name that require looks up for "qellua.qelString", with the dot
// turned into an underscore.
extern "C" int luaopen_qellua_qelString(lua_State* L)
{
    qellua::RegisterStringModule(L);
    return 1;
}
