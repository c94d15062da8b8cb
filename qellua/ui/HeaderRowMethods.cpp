// The methods of a tree's header row: its named columns (identifiers as the toolkit gives them, positions from 1),
// the sort column and direction, the sort indicator and the user's column moves.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/MethodFrame.h"
#include "qellua/ui/TextArguments.h"

#include "toolkit/qelui/tree/UI_MultiColumnTreeHeaderRow.h"

namespace qellua::ui {

namespace {

using qelui::controls::UI_MultiColumnTreeHeaderRow;

// Exposes a tree header row to scripts through the method table at the end. Each method passes a
// lambda to HeaderMethod, which fixes the control type for ControlMethod; the lambda reads its
// arguments from stack index 2 on, calls the header and returns how many results it pushed.
// Columns are addressed by identifier, which passes through unshifted, while GetIndexOfColumn and
// GetColumnAt convert between the header's positions from 0 and the scripts' positions from 1.
template <typename Body>
int HeaderMethod(lua_State* L, Body&& body)
{
    return ControlMethod<UI_MultiColumnTreeHeaderRow>(L, std::forward<Body>(body));
}

// Reads 64 bits first so that identifiers above INT32_MAX, such as 3000000000, come through. The
// cast then keeps the low 32 bits: -1 becomes 4294967295.
uint32_t ColumnId(lua_State* L, int index) { return static_cast<uint32_t>(CheckInteger<int64_t>(L, index)); }

// Returns the result count, so a method body can end with this call.
int PushNumber(lua_State* L, lua_Number number)
{
    lua_pushnumber(L, number);
    return 1;
}

int AppendColumn(lua_State* L)
{
    return HeaderMethod(L, [L](UI_MultiColumnTreeHeaderRow& header) {
        return PushNumber(L, header.AppendColumn(CheckText(L, 2), 0));
    });
}

int InsertColumn(lua_State* L)
{
    return HeaderMethod(L, [L](UI_MultiColumnTreeHeaderRow& header) {
        // Read in a statement of its own, because C++ does not fix the order in which call
        // arguments are evaluated, and that order would decide which bad argument is reported.
        const std::u16string name = CheckText(L, 2);
        return PushNumber(L, header.InsertColumn(name, CheckInteger32(L, 3), 0));
    });
}

int RemoveColumn(lua_State* L)
{
    return HeaderMethod(L, [L](UI_MultiColumnTreeHeaderRow& header) {
        header.RemoveColumn(ColumnId(L, 2));
        return 0;
    });
}

int GetIndexOfColumn(lua_State* L)
{
    return HeaderMethod(L, [L](UI_MultiColumnTreeHeaderRow& header) {
        // Converted before adding 1, so the sum cannot overflow an int32_t. Index 0 becomes
        // position 1, and an index of -1 would become 0.
        return PushNumber(L, static_cast<lua_Number>(header.GetIndexOfColumn(ColumnId(L, 2))) + 1);
    });
}

int GetColumnAt(lua_State* L)
{
    return HeaderMethod(L, [L](UI_MultiColumnTreeHeaderRow& header) {
        const int64_t position = CheckInteger<int64_t>(L, 2);
        // Checked in 64 bits before subtracting and narrowing. Position 3 asks the header for
        // index 2; 0 or 2147483648 pushes 0 without asking the header.
        const bool inRange = position >= 1 && position <= INT32_MAX;
        return PushNumber(L, inRange ? header.GetColumnAt(static_cast<int32_t>(position - 1)) : 0);
    });
}

int SetColumnName(lua_State* L)
{
    return HeaderMethod(L, [L](UI_MultiColumnTreeHeaderRow& header) {
        // The identifier is read before the name, so a bad identifier is reported first.
        const uint32_t id = ColumnId(L, 2);
        header.SetColumnName(id, CheckText(L, 3));
        return 0;
    });
}

int GetColumnName(lua_State* L)
{
    return HeaderMethod(L, [L](UI_MultiColumnTreeHeaderRow& header) {
        PushText(L, header.GetColumnName(ColumnId(L, 2)));
        return 1;
    });
}

int SetSortColumn(lua_State* L)
{
    return HeaderMethod(L, [L](UI_MultiColumnTreeHeaderRow& header) {
        header.SetSortColumn(ColumnId(L, 2));
        return 0;
    });
}

int GetSortColumn(lua_State* L)
{
    return HeaderMethod(L, [L](UI_MultiColumnTreeHeaderRow& header) { return PushNumber(L, header.GetSortColumn()); });
}

int SetSortDirection(lua_State* L)
{
    return HeaderMethod(L, [L](UI_MultiColumnTreeHeaderRow& header) {
        // A call without the argument passes true, unlike the methods made by OptionalFlagMethod,
        // which then change nothing.
        header.SetSortDirection(OptBoolean(L, 2, true));
        return 0;
    });
}

int IsSortDirectionAscending(lua_State* L)
{
    return HeaderMethod(L, [L](UI_MultiColumnTreeHeaderRow& header) {
        lua_pushboolean(L, header.IsSortDirectionAscending() ? 1 : 0);
        return 1;
    });
}

// Sets the flag only when the call gives one.
template <void (UI_MultiColumnTreeHeaderRow::*Set)(bool)>
int OptionalFlagMethod(lua_State* L)
{
    return HeaderMethod(L, [L](UI_MultiColumnTreeHeaderRow& header) {
        // Counts arguments instead of testing for nil, so an explicit nil is a given value and
        // sets false. By Lua's rules the number 0 sets true.
        if (lua_gettop(L) >= 2)
            (header.*Set)(lua_toboolean(L, 2) != 0);
        return 0;
    });
}

int GetCountOfColumns(lua_State* L)
{
    return HeaderMethod(L, [L](UI_MultiColumnTreeHeaderRow& header) {
        return PushNumber(L, header.GetCountOfColumns());
    });
}

// SetThemedSections(FILL, LINE): theme colour ids; none goes back to the style's sections.
int SetThemedSections(lua_State* L)
{
    return HeaderMethod(L, [L](UI_MultiColumnTreeHeaderRow& header) {
        // Each colour defaults on its own: with only FILL given, LINE is passed as 0.
        header.SetThemedSections(static_cast<int32_t>(luaL_optinteger(L, 2, 0)),
                                 static_cast<int32_t>(luaL_optinteger(L, 3, 0)));
        return 0;
    });
}

}

// Pairs the script names with their functions; the null pair marks the end for code that walks the
// list, so new entries go above it.
const luaL_Reg headerRowMethods[] = {
    {"AppendColumn", AppendColumn},
    {"InsertColumn", InsertColumn},
    {"RemoveColumn", RemoveColumn},
    {"GetIndexOfColumn", GetIndexOfColumn},
    {"GetColumnAt", GetColumnAt},
    {"SetColumnName", SetColumnName},
    {"GetColumnName", GetColumnName},
    {"SetSortColumn", SetSortColumn},
    {"GetSortColumn", GetSortColumn},
    {"SetSortDirection", SetSortDirection},
    {"IsSortDirectionAscending", IsSortDirectionAscending},
    {"ShowSortIndicator", OptionalFlagMethod<&UI_MultiColumnTreeHeaderRow::ShowSortIndicator>},
    {"GetCountOfColumns", GetCountOfColumns},
    {"SetThemedSections", SetThemedSections},
    {"SetAllowUserColumnMove", OptionalFlagMethod<&UI_MultiColumnTreeHeaderRow::SetAllowUserColumnMove>},
    {nullptr, nullptr},
};

}
