// Geometry and colour values between native code and scripts.
#include "qellua/ValueConverters.h"

#include "toolkit/qelcore/utility/ConsoleLog.h"

#include <initializer_list>
#include <string>

namespace qellua::vellam {

namespace {

// Values go out as calls of a global script constructor with plain numbers, and come back as
// numbers read from a table. The Push methods share CallConstructor, which leaves one value on the
// stack whether the call works or not. The readers of points, rectangles and colours share
// ReadFields, which fills a local array first, so a script error on a bad field leaves the
// caller's object untouched. Matrices have no field names: CollectInnerNumbers flattens their rows
// and the count is checked before the first element is written.
int CallConstructor(lua_State* L, const char* global, std::initializer_list<lua_Number> values)
{
    // One slot more than the values, for the function itself: a matrix needs 9 + 1 = 10.
    luaL_checkstack(L, static_cast<int>(values.size()) + 1, "no room for a value's components");
    lua_getfield(L, LUA_GLOBALSINDEX, global);
    for (lua_Number value : values)
        lua_pushnumber(L, value);
    // A failed call leaves its message as the value; the log keeps it too.
    if (lua_pcall(L, static_cast<int>(values.size()), 1, 0) != 0) {
        // Null when the error value is neither a string nor a number, hence the substitute text
        // below.
        const char* message = lua_tostring(L, -1);
        qelcore::utility::WriteConsoleLogLine(std::string(global) + " failed: " + (message ? message : "(no message)"));
    }
    return 1;
}

// Makes a relative index absolute, so that it still names the same slot after more pushes: with
// five values on the stack, -2 becomes 5 - 2 + 1 = 4. Positive and pseudo-indices pass unchanged.
int Absolute(lua_State* L, int index)
{
    return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
}

// The named fields of the table at index, in order; all are read before any is returned.
template <size_t N, typename Check>
void ReadFields(lua_State* L, int index, const char* const (&names)[N], lua_Number (&values)[N], Check check)
{
    luaL_checktype(L, index, LUA_TTABLE);
    // Needed because pushing the field name below would shift what a negative index refers to.
    index = Absolute(L, index);
    for (size_t i = 0; i < N; ++i) {
        lua_pushstring(L, names[i]);
        lua_gettable(L, index);
        // A failed check leaves by a script error, so the caller never reaches its assignment.
        values[i] = check(L, -1);
        lua_pop(L, 1);
    }
}

lua_Number CheckNumber(lua_State* L, int index)
{
    return luaL_checknumber(L, index);
}

// Cut to 32 bits, then handed back as a lua_Number so that whole and fractional fields fit the
// same array in ReadFields.
lua_Number CheckInteger(lua_State* L, int index)
{
    return static_cast<lua_Number>(static_cast<int32_t>(luaL_checkinteger(L, index)));
}

// The order decides which bad field is reported first, and ReadRect relies on these positions.
const char* const rectFields[] = {"top", "left", "height", "width"};

template <typename Rect, typename Check>
void ReadRect(lua_State* L, int index, Rect& rect, Check check)
{
    lua_Number values[4];
    ReadFields(L, index, rectFields, values, check);
    using T = decltype(rect.left);
    // Reorders the fields for the constructor: top 10, left 20, height 30, width 40 gives Rect(20,
    // 10, 40, 30).
    rect = Rect(static_cast<T>(values[1]), static_cast<T>(values[0]), static_cast<T>(values[3]), static_cast<T>(values[2]));
}

}

int PushPointF32ToLua(lua_State* L, const qelcore::geom::PointF& point)
{
    return CallConstructor(L, "qellua_CreateNewPointF32", {point.x, point.y});
}

int PushRectF32ToLua(lua_State* L, const qelcore::geom::RectF& rect)
{
    return CallConstructor(L, "qellua_CreateNewRectF32", {rect.left, rect.top, rect.width, rect.height});
}

int PushRect32ToLua(lua_State* L, const qelcore::geom::Rect32& rect)
{
    // Whole-number rectangles use the same script constructor as RectF. The casts are required,
    // since a braced list refuses an implicit integer to floating-point conversion.
    return CallConstructor(L, "qellua_CreateNewRectF32", {static_cast<lua_Number>(rect.left), static_cast<lua_Number>(rect.top),
                                                          static_cast<lua_Number>(rect.width), static_cast<lua_Number>(rect.height)});
}

int PushColorRGBAToLua(lua_State* L, const qelui::vellam::ColorRGBA& colour)
{
    return CallConstructor(L, "qellua_CreateNewRGBA", {colour.red, colour.green, colour.blue, colour.alpha});
}

int PushMatrixF32ToLua(lua_State* L, const qelui::vellam::MatrixF32& matrix)
{
    const float* m = matrix.m;
    return CallConstructor(L, "qellua_CreateNewMatrixF32", {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]});
}

void GetPointF32FromLua(lua_State* L, int index, qelcore::geom::PointF& point)
{
    static const char* const names[] = {"x", "y"};
    lua_Number values[2];
    ReadFields(L, index, names, values, CheckNumber);
    point = {static_cast<float>(values[0]), static_cast<float>(values[1])};
}

void GetRectF32FromLua(lua_State* L, int index, qelcore::geom::RectF& rect)
{
    ReadRect(L, index, rect, CheckNumber);
}

void GetRect32FromLua(lua_State* L, int index, qelcore::geom::Rect32& rect)
{
    ReadRect(L, index, rect, CheckInteger);
}

void GetColorRGBAFromLua(lua_State* L, int index, qelui::vellam::ColorRGBA& colour)
{
    // There is no default for alpha; a table without it raises the argument error.
    static const char* const names[] = {"red", "green", "blue", "alpha"};
    lua_Number values[4];
    ReadFields(L, index, names, values, CheckNumber);
    colour = {static_cast<float>(values[0]), static_cast<float>(values[1]), static_cast<float>(values[2]),
              static_cast<float>(values[3])};
}

void GetMatrixF32FromLua(lua_State* L, int index, qelui::vellam::MatrixF32& matrix)
{
    luaL_checktype(L, index, LUA_TTABLE);
    std::vector<double> numbers;
    CollectInnerNumbers(L, index, numbers);
    // Counts the numbers and not the row shape: three rows of three pass, two rows of four give 8
    // and fail.
    if (numbers.size() != 9)
        luaL_error(L, "incorrect number of values for MatrixF32");
    for (size_t i = 0; i < 9; ++i)
        matrix.m[i] = static_cast<float>(numbers[i]);
}

// Looks exactly one level down: numbers directly in the outer table are skipped, and so are tables
// inside the inner ones.
void CollectInnerNumbers(lua_State* L, int index, std::vector<double>& numbers)
{
    index = Absolute(L, index);
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            // The inner table is at -2 here, just below the key that lua_next replaces.
            while (lua_next(L, -2) != 0) {
                if (lua_isnumber(L, -1))
                    numbers.push_back(lua_tonumber(L, -1));
                // Drops the value and keeps the key, from which lua_next goes on; at the end of a
                // table it takes the key too, so the stack is level again.
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
}

}
