// The numeric module: the inverse and the decomposition of 4x4 transform matrices for scripts.
#pragma once

#include "qellua/LinearAlgebra.h"

#include "kernel/Tessivar.h"

namespace qellua::numeric {

// With the library table on top: stores a new table with "unmatrix" and "invertMatrix" as its field "numeric";
// the stack is left as it was. Returns 1.
int OpenLuaNumeric(lua_State* L);

// Argument index must be a table; the numbers of its inner tables (numeric strings too), in traversal order, fill
// the matrix row by row. Exactly 16, else the script error "incorrect number of values for MatrixF32".
void ReadMatrixF32FromLua(lua_State* L, int index, Matrix& matrix);

// Calls the global "qellua_CreateNewTransformMatrix" with the 16 elements in row-major order; its result, or the
// error message of a failed call, is left on the stack. Returns 1.
int PushTransformMatrixToLua(lua_State* L, const Matrix& matrix);

// A new array table of the first count elements (all when count is 0). Returns 1.
int PushVectorToLua(lua_State* L, const Vector& vector, size_t count = 0);

}
