// Points, rectangles, colours and 3x3 matrices between native code and scripts: pushed as objects of the global
// script constructors, read back from tables by field name.
#pragma once

#include "toolkit/qelcore/geom/Geometry.h"
#include "toolkit/qelui/vellam/Drawing.h"

#include "kernel/Tessivar.h"

#include <vector>

namespace qellua::vellam {

// Each calls its constructor global in protected mode and leaves its one result, or the error message of a
// failed call, on the stack; returns 1.
int PushPointF32ToLua(lua_State* L, const qelcore::geom::PointF& point);
int PushRectF32ToLua(lua_State* L, const qelcore::geom::RectF& rect);
int PushRect32ToLua(lua_State* L, const qelcore::geom::Rect32& rect);
int PushColorRGBAToLua(lua_State* L, const qelui::vellam::ColorRGBA& colour);
int PushMatrixF32ToLua(lua_State* L, const qelui::vellam::MatrixF32& matrix);

// The argument at index must be a table; its fields are read in a fixed order and a missing or non-numeric one
// raises the standard argument error, leaving the output as it was.
void GetPointF32FromLua(lua_State* L, int index, qelcore::geom::PointF& point);
void GetRectF32FromLua(lua_State* L, int index, qelcore::geom::RectF& rect);
void GetRect32FromLua(lua_State* L, int index, qelcore::geom::Rect32& rect);
void GetColorRGBAFromLua(lua_State* L, int index, qelui::vellam::ColorRGBA& colour);
// Nine numbers from the row tables, else the script error "incorrect number of values for MatrixF32".
void GetMatrixF32FromLua(lua_State* L, int index, qelui::vellam::MatrixF32& matrix);

// The numbers (numeric strings too) of the tables inside the table at index, in traversal order.
void CollectInnerNumbers(lua_State* L, int index, std::vector<double>& numbers);

}
