// The numeric module "numeric" of the library table: invertMatrix and unmatrix.
#include "qellua/NumericModule.h"

#include "qellua/ValueConverters.h"

#include <vector>

namespace qellua::numeric {

namespace {

// Gives scripts the matrix inverse and the transform decomposition. Each function gathers 16
// numbers from nested tables into a matrix, runs the algebra and pushes what it finds: a transform
// matrix built by a global script function for the inverse, or five plain arrays for the
// decomposition. A matrix that cannot be handled yields no results, while malformed input raises a
// script error.
int InvertMatrixFunction(lua_State* L)
{
    Matrix matrix(4, 4);
    ReadMatrixF32FromLua(L, 1, matrix);
    Matrix inverse(4, 4);
    if (!InvertMatrix(matrix, inverse))
        return 0;
    return PushTransformMatrixToLua(L, inverse);
}

int UnmatrixFunction(lua_State* L)
{
    Matrix matrix(4, 4);
    ReadMatrixF32FromLua(L, 1, matrix);
    Decomposition parts;
    if (!Unmatrix(matrix, parts))
        return 0;
    for (const Vector* part : {&parts.translation, &parts.rotation, &parts.scale, &parts.shear, &parts.perspective})
        PushVectorToLua(L, *part);
    return 5;
}

const luaL_Reg functions[] = {
    {"unmatrix", UnmatrixFunction},
    {"invertMatrix", InvertMatrixFunction},
    {nullptr, nullptr},
};

}

int OpenLuaNumeric(lua_State* L)
{
    lua_checkstack(L, 2);
    lua_newtable(L);
    // With a null name the functions go into the table on top of the stack, and no global is made.
    luaL_register(L, nullptr, functions);
    lua_setfield(L, -2, "numeric");
    return 1;
}

void ReadMatrixF32FromLua(lua_State* L, int index, Matrix& matrix)
{
    luaL_checktype(L, index, LUA_TTABLE);
    std::vector<double> numbers;
    vellam::CollectInnerNumbers(L, index, numbers);
    // luaL_error does not return, so the copy below can count on 16 numbers.
    if (numbers.size() != 16)
        luaL_error(L, "incorrect number of values for MatrixF32");
    // Number 6, for example, lands in row 6 / 4 = 1, column 6 % 4 = 2.
    for (size_t i = 0; i < 16; ++i)
        matrix(i / 4, i % 4) = numbers[i];
}

int PushTransformMatrixToLua(lua_State* L, const Matrix& matrix)
{
    // One slot for the function and 16 for its arguments.
    luaL_checkstack(L, 17, "no room for a transform matrix");
    lua_getfield(L, LUA_GLOBALSINDEX, "qellua_CreateNewTransformMatrix");
    for (size_t r = 0; r < 4; ++r)
        for (size_t c = 0; c < 4; ++c)
            lua_pushnumber(L, matrix(r, c));
    lua_pcall(L, 16, 1, 0);
    return 1;
}

int PushVectorToLua(lua_State* L, const Vector& vector, size_t count)
{
    // A count beyond the end is cut: 5 for a vector of 3 gives 3 elements.
    const size_t size = count == 0 || count > vector.size() ? vector.size() : count;
    lua_checkstack(L, 2);
    lua_createtable(L, static_cast<int>(size), 0);
    for (size_t i = 0; i < size; ++i) {
        lua_pushnumber(L, vector[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

}
