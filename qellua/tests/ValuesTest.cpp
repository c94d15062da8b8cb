// Points, rectangles, colours and matrices between native code and scripts, with the script value modules.
#include "qellua/tests/BindingsFixture.h"

#include "qellua/ValueConverters.h"

#include "toolkit/qelcore/utility/ConsoleLog.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>

namespace qellua_tests {

namespace {

using namespace qellua::vellam;
using qelcore::geom::PointF;
using qelcore::geom::Rect32;
using qelcore::geom::RectF;
using qelui::vellam::ColorRGBA;
using qelui::vellam::MatrixF32;

}

class ValuesTest : public BindingsTest {
protected:
    // The recording table is returned empty, with its fields held apart, because Lua calls __index
    // only for keys a table lacks; this way each read is seen, including repeated ones. Each call
    // of "recording" starts a new "reads" list.
    void SetUp() override
    {
        BindingsTest::SetUp();
        Run("require 'vellam.PointF32' require 'vellam.RectF32' require 'vellam.ColorRGBA' require 'vellam.MatrixF32'");
        // A table that records the fields read from it, in order, in the global "reads".
        Run("function recording(fields) reads = {} return setmetatable({}, {__index = function(_, key) "
            "reads[#reads + 1] = key return fields[key] end}) end");
    }

    // Calls the reader on the value of the expression (argument 1, followed by nil); "" or its error message.
    std::string Read(const std::string& expression, const std::function<void(lua_State*)>& reader)
    {
        // The value must end up at index 1, where the readers look for it, so the stack is emptied
        // first.
        lua_settop(L, 0);
        const std::string chunk = "return " + expression;
        EXPECT_EQ(luaL_loadstring(L, chunk.c_str()), 0);
        EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0);
        lua_pushnil(L);
        // Lua takes only plain C functions, so the capturing reader travels as a pointer in an
        // upvalue of a lambda without captures. The pointer stays good because the protected call
        // ends before Read returns.
        lua_pushlightuserdata(L, const_cast<std::function<void(lua_State*)>*>(&reader));
        lua_pushcclosure(L, [](lua_State* state) {
            (*static_cast<std::function<void(lua_State*)>*>(lua_touserdata(state, lua_upvalueindex(1))))(state);
            return 0;
        }, 1);
        // lua_pcall wants the function below its arguments: value, nil, closure becomes closure,
        // value, nil.
        lua_insert(L, 1);
        std::string error;
        if (lua_pcall(L, 2, 0, 0) != 0)
            error = lua_tostring(L, -1);
        // Clearing the stack drops the error string, so it had to be copied into "error" before
        // this.
        lua_settop(L, 0);
        return error;
    }
    std::string Reads() { return Eval("table.concat(reads, ',')"); }
};

TEST_F(ValuesTest, RectanglesAreReadFieldByFieldInTheirOrder)
{
    struct Case {
        const char* fields;
        const char* error;  // part of the message, "" for none
        const char* reads;
    };
    // The reads column shows that the order is top, left, height, width however the table is
    // written, and that reading stops at the first bad field: a missing top ends it after one
    // read, and 'tall' after three. Strings that hold numbers are accepted.
    const Case cases[] = {
        {"{width = 40, height = 30, left = 10, top = 20}", "", "top,left,height,width"},
        {"{left = 10, height = 30, width = 40}", "bad argument", "top"},
        {"{top = 20, left = 10, height = 30}", "bad argument", "top,left,height,width"},
        {"{top = 20, left = 10, height = 'tall', width = 40}", "number expected", "top,left,height"},
        {"{top = '20', left = '10', height = '30', width = '40'}", "", "top,left,height,width"},
    };
    for (const Case& c : cases) {
        // The preset of -1 makes a partly written rectangle visible when a later field fails.
        RectF rect(-1, -1, -1, -1);
        const std::string error = Read(std::string("recording(") + c.fields + ")",
                                       [&](lua_State* state) { GetRectF32FromLua(state, 1, rect); });
        // An empty text is found at position 0 of anything, so for the good rows the rectangle
        // compared below is what decides.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.fields << ": " << error;
        EXPECT_EQ(Reads(), c.reads) << c.fields;
        if (*c.error == '\0') {
            EXPECT_EQ(rect, RectF(10, 20, 40, 30)) << c.fields;
            // The third and fourth values are width and height, not edges: 10 + 40 = 50.
            EXPECT_EQ(rect.Right(), 50);
        } else {
            EXPECT_EQ(rect, RectF(-1, -1, -1, -1)) << "nothing written: " << c.fields;
        }
    }
    Rect32 whole(-1, -1, -1, -1);
    EXPECT_EQ(Read("{left = 1, top = 2, width = 3, height = 4}", [&](lua_State* state) { GetRect32FromLua(state, 1, whole); }), "");
    EXPECT_EQ(whole, Rect32(1, 2, 3, 4));
}

TEST_F(ValuesTest, PointsAndColoursNeedATableOfNumbers)
{
    PointF point(-1, -1);
    EXPECT_EQ(Read("recording({y = 2, x = 1})", [&](lua_State* state) { GetPointF32FromLua(state, 1, point); }), "");
    EXPECT_EQ(Reads(), "x,y");
    EXPECT_EQ(point, PointF(1, 2));
    ColorRGBA colour;
    EXPECT_EQ(Read("recording({alpha = '1', blue = '0.25', green = '0.5', red = '0.75'})",
                   [&](lua_State* state) { GetColorRGBAFromLua(state, 1, colour); }), "");
    EXPECT_EQ(Reads(), "red,green,blue,alpha");
    // Quarters are exact in binary, so plain equality will do.
    EXPECT_EQ(colour.red, 0.75f);
    EXPECT_EQ(colour.blue, 0.25f);
    // The argument is always read: nil is no table, whatever the caller preset.
    for (const char* value : {"nil", "42", "'text'"}) {
        PointF preset(7, 8);
        const std::string error = Read(value, [&](lua_State* state) { GetPointF32FromLua(state, 1, preset); });
        EXPECT_NE(error.find("table expected"), std::string::npos) << value << ": " << error;
        EXPECT_EQ(preset, PointF(7, 8));
    }
}

TEST_F(ValuesTest, MatricesAreNineNumbersOfTheRowTables)
{
    struct Case {
        const char* table;
        bool read;
    };
    // What counts is the number of numbers, which must be nine. The third row has ten entries, but
    // 'x' is not a number and the other nine are taken. Six or ten numbers are refused.
    const Case cases[] = {
        {"{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}", true},
        {"qellua_CreateNewMatrixF32(1, 2, 3, 4, 5, 6, 7, 8, 9)", true},
        {"{{1, 'x', 0, 0}, {0, 1, 0}, {0, 0, 1}}", true},
        {"{{1, 0, 0}, {0, 1, 0}}", false},
        {"{{1, 0, 0, 0}, {0, 1, 0}, {0, 0, 1}}", false},
    };
    for (const Case& c : cases) {
        MatrixF32 matrix;
        const std::string error = Read(c.table, [&](lua_State* state) { GetMatrixF32FromLua(state, 1, matrix); });
        if (c.read)
            EXPECT_EQ(error, "") << c.table;
        else
            EXPECT_NE(error.find("incorrect number of values for MatrixF32"), std::string::npos) << c.table;
    }
    MatrixF32 matrix;
    Read("qellua_CreateNewMatrixF32(1, 2, 3, 4, 5, 6, 7, 8, 9)", [&](lua_State* state) { GetMatrixF32FromLua(state, 1, matrix); });
    // The numbers fill the array row by row, so m[3] is the first of the second row, 4.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(matrix.m[i], float(i + 1));
}

TEST_F(ValuesTest, PushedValuesAreObjectsOfTheValueModules)
{
    lua_settop(L, 0);
    EXPECT_EQ(PushPointF32ToLua(L, PointF(1.5f, -2)), 1);
    EXPECT_EQ(PushRectF32ToLua(L, RectF(1, 2, 3, 4)), 1);
    EXPECT_EQ(PushRect32ToLua(L, Rect32(5, 6, 7, 8)), 1);
    EXPECT_EQ(PushColorRGBAToLua(L, ColorRGBA{0, 0.5f, 1, 1}), 1);
    MatrixF32 matrix;
    // This element moves points along x. The origin makes the factors of x and y drop out, so
    // transformPoint(0, 0) gives 10 for x below.
    matrix.m[6] = 10;
    EXPECT_EQ(PushMatrixF32ToLua(L, matrix), 1);
    // Each push left one value on the stack and lua_setglobal pops the top one, so the names go in
    // the reverse order of the pushes.
    lua_setglobal(L, "m");
    lua_setglobal(L, "c");
    lua_setglobal(L, "r32");
    lua_setglobal(L, "r");
    lua_setglobal(L, "p");
    EXPECT_EQ(Eval("tostring(p)"), "PointF32(1.5, -2)");
    EXPECT_EQ(Eval("r.left + r.top + r.width + r.height"), "10");
    // The edges are sums: 5 + 7 = 12 on the right and 6 + 8 = 14 at the bottom.
    EXPECT_EQ(Eval("r32:right() .. ',' .. r32:bottom()"), "12,14");
    EXPECT_EQ(Eval("c.green"), "0.5");
    EXPECT_EQ(Eval("select(1, m:transformPoint(0, 0))"), "10");
    // Values that make their way back read as they went.
    RectF rect;
    Read("r", [&](lua_State* state) { GetRectF32FromLua(state, 1, rect); });
    EXPECT_EQ(rect, RectF(1, 2, 3, 4));
}

TEST_F(ValuesTest, AFailingConstructorLeavesItsMessage)
{
    lua_settop(L, 0);
    // A failed constructor still returns 1 and leaves one value, but that value is the message
    // instead of an object, so the count alone tells the caller nothing.
    EXPECT_EQ(PushColorRGBAToLua(L, ColorRGBA{1.5f, 0, 0, 1}), 1);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("from 0 to 1"), std::string::npos);
    // Not a number compares false with both bounds, so it takes a range check that does not merely
    // ask for "below 0 or above 1".
    EXPECT_EQ(PushColorRGBAToLua(L, ColorRGBA{0, std::nanf(""), 0, 1}), 1);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("from 0 to 1"), std::string::npos);
    // Without its global constructor the push has nil to call, which gives Lua's own error.
    Run("qellua_CreateNewPointF32 = nil");
    // TMPDIR has to be set: getenv returns null otherwise, and a path cannot be built from that.
    const std::filesystem::path log = std::filesystem::path(std::getenv("TMPDIR")) / "pushers.log";
    qelcore::utility::SetConsoleLogFile(log);
    EXPECT_EQ(PushPointF32ToLua(L, PointF(1, 2)), 1);
    qelcore::utility::SetConsoleLogFile({});
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("attempt to call"), std::string::npos);
    // One message for each of the three failed pushes, and nothing else.
    EXPECT_EQ(lua_gettop(L), 3);
    std::ifstream in(log);
    const std::string logged{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(logged.find("qellua_CreateNewPointF32 failed: "), std::string::npos) << logged;
    lua_settop(L, 0);
}

}
