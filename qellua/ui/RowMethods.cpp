// The script methods of row userdata: self is argument 1, a userdata holding no row gives no results.
#include "qellua/ui/LuaMultiColumnTreeRowWrapper.h"

#include "qellua/ValueConverters.h"
#include "qellua/ui/MethodFrame.h"
#include "qellua/ui/WrapperFactory.h"

#include <cstddef>

namespace qellua::ui {

namespace {

// Runs body(row) with self's row; no results when self holds none.
template <typename Body>
int RowMethod(lua_State* L, Body&& body)
{
    LuaMultiColumnTreeRow* row = CheckRow(L, 1);
    // For an empty userdata the body does not run, so the arguments it would read go unchecked.
    return row ? body(*row) : 0;
}

int PushView(lua_State* L, const qelui::ui::UI_NodeP& view)
{
    // A view that the factory makes no control for gives the script no value.
    return LuaControlWrapperFactory(view, L) ? 1 : 0;
}

int GetCellView(lua_State* L)
{
    return RowMethod(L, [L](LuaMultiColumnTreeRow& row) {
        const int64_t column = CheckInteger<int64_t>(L, 2);
        // Script columns count from 1 and the row's from 0, so 3 becomes 2. The test is made on
        // the 64-bit value, so 0, negative numbers and columns above INT32_MAX give no result
        // instead of being cut to some other column.
        if (column < 1 || column > INT32_MAX)
            return 0;
        return PushView(L, row.GetCellView(static_cast<int32_t>(column - 1)));
    });
}

int SetID(lua_State* L)
{
    return RowMethod(L, [L](LuaMultiColumnTreeRow& row) {
        size_t length = 0;
        // Taking the length from Lua keeps an ID with zero bytes inside whole; GetID returns it by
        // size for the same reason.
        const char* id = luaL_checklstring(L, 2, &length);
        row.SetID(qelcore::utility::UTF8String(id, length));
        return 0;
    });
}

int GetID(lua_State* L)
{
    return RowMethod(L, [L](LuaMultiColumnTreeRow& row) {
        // Held in a local so that the bytes stay alive while Lua copies them.
        const qelcore::utility::UTF8String id = row.GetID();
        lua_pushlstring(L, id.data(), id.size());
        return 1;
    });
}

int SetNumericID(lua_State* L)
{
    return RowMethod(L, [L](LuaMultiColumnTreeRow& row) {
        // Going through 64 bits keeps the low 32: -1 is passed as 4294967295 and 4294967296 as 0.
        row.SetNumericID(static_cast<uint32_t>(CheckInteger<int64_t>(L, 2)));
        return 0;
    });
}

int GetNumericID(lua_State* L)
{
    return RowMethod(L, [L](LuaMultiColumnTreeRow& row) {
        lua_pushnumber(L, row.GetNumericID());
        return 1;
    });
}

int SetCanHaveChildren(lua_State* L)
{
    return RowMethod(L, [L](LuaMultiColumnTreeRow& row) {
        // Follows Lua's truth rule: nil, false or a missing argument give false, while 0 gives
        // true.
        row.SetCanHaveChildren(lua_toboolean(L, 2) != 0);
        return 0;
    });
}

int CountChildRows(lua_State* L)
{
    return RowMethod(L, [L](LuaMultiColumnTreeRow& row) {
        lua_pushnumber(L, static_cast<lua_Number>(row.CountChildRows()));
        return 1;
    });
}

int GetChildRowIndex(lua_State* L)
{
    // The child is checked before self. If its userdata holds no row, the method returns nothing.
    const LuaMultiColumnTreeRow* child = CheckRow(L, 2);
    return RowMethod(L, [L, child](LuaMultiColumnTreeRow& row) {
        if (!child)
            return 0;
        // Passed on as the row gives it, without the shift by one that GetCellView makes for
        // columns.
        lua_pushnumber(L, static_cast<lua_Number>(row.GetChildRowIndex(child)));
        return 1;
    });
}

int GetChildRow(lua_State* L)
{
    return RowMethod(L, [L](LuaMultiColumnTreeRow& row) {
        // The script's index also goes to the row unshifted, in 64 bits, and PushRowResult turns
        // the answer into the result count.
        return PushRowResult(L, row.GetChildRow(CheckInteger<int64_t>(L, 2)));
    });
}

int GetParentRow(lua_State* L)
{
    return RowMethod(L, [L](LuaMultiColumnTreeRow& row) { return PushRowResult(L, row.GetParentRow()); });
}

int HasChild(lua_State* L)
{
    return RowMethod(L, [L](LuaMultiColumnTreeRow& row) {
        lua_pushboolean(L, row.HasChild());
        return 1;
    });
}

int SetCustomBackgroundColor(lua_State* L)
{
    return RowMethod(L, [L](LuaMultiColumnTreeRow& row) {
        // Starts at zero in all four parts, so the colour has a set value before the conversion
        // writes to it.
        qelui::vellam::ColorRGBA colour{0, 0, 0, 0};
        vellam::GetColorRGBAFromLua(L, 2, colour);
        row.SetBackgroundColor(colour);
        return 0;
    });
}

int HasCustomChild(lua_State* L)
{
    return RowMethod(L, [L](LuaMultiColumnTreeRow& row) {
        lua_pushboolean(L, row.HasCustomChild());
        return 1;
    });
}

int GetCustomChild(lua_State* L)
{
    // Takes the same path as a cell's view, so a child that makes no control gives no value.
    return RowMethod(L, [L](LuaMultiColumnTreeRow& row) { return PushView(L, row.GetCustomChild()); });
}

int GetChildRowsInDisplayedOrder(lua_State* L)
{
    return RowMethod(L, [L](LuaMultiColumnTreeRow& row) {
        // A local list, which stays alive until PushRowList has pushed its rows.
        const qelui::controls::UI_MultiColumnTreeRowList children = row.GetChildRows();
        PushRowList(L, children);
        return 1;
    });
}

// The null pair must stay last, as registration stops there.
const luaL_Reg rowMethods[] = {
    {"GetCellView", GetCellView},
    {"SetID", SetID},
    {"GetID", GetID},
    {"SetNumericID", SetNumericID},
    {"GetNumericID", GetNumericID},
    {"SetCanHaveChildren", SetCanHaveChildren},
    {"CountChildRows", CountChildRows},
    {"GetChildRowIndex", GetChildRowIndex},
    {"GetChildRow", GetChildRow},
    {"GetParentRow", GetParentRow},
    {"HasChild", HasChild},
    {"SetCustomBackgroundColor", SetCustomBackgroundColor},
    {"HasCustomChild", HasCustomChild},
    {"GetCustomChild", GetCustomChild},
    {"GetChildRowsInDisplayedOrder", GetChildRowsInDisplayedOrder},
    {nullptr, nullptr},
};

}

// The only way to the table from outside the unnamed namespace; the array is static, so the
// pointer stays good for the whole run.
const luaL_Reg* LuaMultiColumnTreeRowWrapper::GetMethods() { return rowMethods; }

}
