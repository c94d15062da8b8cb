// The tree's operations calling their script functions on the universe's main state: what each function receives
// and what its results tell the toolkit.
#include "qellua/ui/LuaMultiColumnTree.h"

#include "qellua/ValueConverters.h"
#include "qellua/ui/DrawScope.h"
#include "qellua/ui/EventValues.h"
#include "qellua/ui/LuaMultiColumnTreeRowWrapper.h"
#include "qellua/ui/ReceiveDataProxy.h"
#include "qellua/ui/WrapperFactory.h"

#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/tree/UI_MultiColumnTreeHeaderRow.h"

#include <string_view>

namespace qellua::ui {

namespace {

namespace controls = qelui::controls;
using Row = controls::UI_MultiColumnTreeRow;

// Carries tree events and questions to script functions. Each operation looks up the function
// bound under its "mct" name, pushes rows, columns and other arguments in a callback that returns
// their count, and lets the shared call helpers run it. Operations needing more than a truth value
// read the results in a second callback, which is told whether the call succeeded. With nothing
// bound, an operation does nothing or answers false or empty text, while the two notification
// overrides still go on to the toolkit.
void PushRowPointer(lua_State* L, Row* row) { PushRow(L, controls::UI_MultiColumnTreeRowP(row)); }

// A script column from the toolkit's.
void PushColumn(lua_State* L, int32_t column) { lua_pushnumber(L, static_cast<lua_Number>(column) + 1); }

// Reads the drop-support function's second result, a table, into the drop data.
void ReadDropResult(lua_State* L, int index, controls::DropSupportData& data)
{
    // A table without this field reads as nil, so the drop is marked invalid.
    lua_getfield(L, index, "isDropValid");
    data.dropValid = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (!data.dropEffect)
        return;
    // A missing or non-numeric field converts to 0, which overwrites the effect already stored.
    lua_getfield(L, index, "dropEffect");
    *data.dropEffect = static_cast<int32_t>(lua_tointeger(L, -1));
    lua_pop(L, 1);
}

}

void LuaMultiColumnTree::DrawCell(qelui::vellam::Vellam& context, Row* row, int32_t column,
                                  const controls::RectF& cell)
{
    const BoundFunction* function = FindBinding("mctDrawCell");
    // The surface is dereferenced for the scope just below, so a context without one must leave
    // here.
    if (!function || !context.GetSurface() || !CanCall(*function, 6))
        return;
    DrawScope scope(*context.GetSurface());
    CallBoundFunction(*function, true, 5, [&](lua_State* L) {
        scope.proxy = vellam::PushTemporaryVellamProxy(L, context);
        PushRowPointer(L, row);
        PushColumn(L, column);
        vellam::PushRectF32ToLua(L, cell);
        return 4;
    });
}

// A null row, or one of another class, still reaches the script as a row userdata, but one that
// holds no row.
void LuaMultiColumnTree::TellRow(const char* operation, Row* row)
{
    if (const BoundFunction* function = FindBinding(operation))
        CallBoundFunction(*function, false, 1, [&](lua_State* L) {
            PushRowPointer(L, row);
            return 1;
        });
}

void LuaMultiColumnTree::TellRowFlag(const char* operation, Row* row, bool flag)
{
    if (const BoundFunction* function = FindBinding(operation))
        CallBoundFunction(*function, false, 2, [&](lua_State* L) {
            PushRowPointer(L, row);
            lua_pushboolean(L, flag ? 1 : 0);
            return 2;
        });
}

void LuaMultiColumnTree::TellClick(const char* operation, Row* row, const controls::PointF& point, uint8_t modifiers,
                                   int32_t column)
{
    // Four arguments go out: row, point, modifiers and column; toolkit column 0 arrives as 1.
    if (const BoundFunction* function = FindBinding(operation))
        CallBoundFunction(*function, false, 5, [&](lua_State* L) {
            PushRowPointer(L, row);
            vellam::PushPointF32ToLua(L, point);
            lua_pushnumber(L, modifiers);
            PushColumn(L, column);
            return 4;
        });
}

bool LuaMultiColumnTree::SelectedRowsBeingDragged(const qelui::ui::MouseEvent& event)
{
    const BoundFunction* function = FindBinding("mctSelectedRowsBeingDragged");
    return function && CallBoundFunction(*function, true, 4, [&](lua_State* L) { return PushMouseEventToLua(L, event); });
}

bool LuaMultiColumnTree::DropSupport(controls::DropAction action, controls::DropSupportData* data)
{
    const BoundFunction* function = FindBinding("mctDropSupport");
    if (!function)
        return false;
    // Stays false when the call fails, so a script error refuses the drop.
    bool accepted = false;
    datatransfer::ReceiveDataProxy* proxy = nullptr;
    CallBoundFunctionFor(*function, 6, 2, [&](lua_State* L) {
        lua_pushinteger(L, action);
        // Without drop data the function receives the action alone.
        if (!data)
            return 1;
        vellam::PushPointF32ToLua(L, data->point);
        // Lent for the call only: the proxy is cleared before anything else can reach it.
        datatransfer::PushReceiveDataProxy(L, const_cast<qelui::datatransfer::OSReceiveData*>(data->receiveData),
                                           &proxy);
        // The nil keeps the allowed effects in fifth place when there is no row.
        if (data->row)
            PushRowPointer(L, data->row);
        else
            lua_pushnil(L);
        lua_pushinteger(L, data->allowedEffects);
        return 5;
    }, [&](lua_State* L, bool succeeded) {
        datatransfer::ClearProxyPointer(proxy);
        if (!succeeded)
            return;
        // Two results are requested and Lua fills absent ones with nil, so acceptance is at -2 and
        // the table at -1 even if the function returns only true.
        accepted = lua_toboolean(L, -2) != 0;
        // The table is read whatever the first result was, so a refused drop can still set
        // validity and effect.
        if (data && lua_istable(L, -1))
            ReadDropResult(L, lua_gettop(L), *data);
    });
    // A failed push leaves the proxy set; it must not outlive the call either.
    datatransfer::ClearProxyPointer(proxy);
    return accepted;
}

bool LuaMultiColumnTree::SortsBefore(Row* a, Row* b)
{
    const BoundFunction* function = FindBinding("mctRowSortingFunction");
    if (!function)
        return false;
    const boost::intrusive_ptr<controls::UI_MultiColumnTreeHeaderRow> header = GetHeaderRow();
    // One ascending comparison serves both directions.
    const bool descending = header && !header->IsSortDirectionAscending();
    bool before = false;
    CallBoundFunctionFor(*function, 3, 1, [&](lua_State* L) {
        // Descending order swaps the rows instead of negating the answer. With a = 5 and b = 3 the
        // script is asked whether 3 sorts before 5 and says true, so 5 comes first. Equal rows
        // give false both ways, as a sort predicate must; a negated answer would give true.
        PushRowPointer(L, descending ? b : a);
        PushRowPointer(L, descending ? a : b);
        if (!header)
            return 2;
        lua_pushnumber(L, header->GetSortColumn());
        // A failed call counts as "not before".
        return 3;
    }, [&](lua_State* L, bool succeeded) { before = succeeded && lua_toboolean(L, -1) != 0; });
    return before;
}

std::u16string LuaMultiColumnTree::CellSortData(Row* row, int32_t column)
{
    const BoundFunction* function = FindBinding("mctCellSortDataFunction");
    if (!function)
        return {};
    std::u16string text;
    CallBoundFunctionFor(*function, 2, 1, [&](lua_State* L) {
        PushRowPointer(L, row);
        PushColumn(L, column);
        return 2;
    }, [&](lua_State* L, bool succeeded) {
        // lua_isstring also accepts numbers, so a result of 7 sorts as the text "7"; nil, booleans
        // and tables leave the text empty.
        if (!succeeded || !lua_isstring(L, -1))
            return;
        // The explicit length keeps embedded zero bytes, and the conversion happens here because
        // the bytes belong to a Lua value that is only sure to live while it is on the stack.
        size_t length = 0;
        const char* bytes = lua_tolstring(L, -1, &length);
        text = qelcore::utility::UTF8to16(std::string_view(bytes, length));
    });
    return text;
}

void LuaMultiColumnTree::ColumnResized(int32_t column, float width)
{
    if (const BoundFunction* function = FindBinding("mctColumnResized"))
        CallBoundFunction(*function, false, 2, [&](lua_State* L) {
            PushColumn(L, column);
            lua_pushnumber(L, width);
            return 2;
        });
}

void LuaMultiColumnTree::NotifyOfSelectionChanged(const RowList& selected)
{
    // One argument, but more room: while PushRowList wraps a row, the stack holds the list, the
    // metatable, the new userdata and a second copy of the metatable.
    if (const BoundFunction* function = FindBinding("mctSelectionChanged"))
        CallBoundFunction(*function, false, 5, [&](lua_State* L) {
            PushRowList(L, selected);
            return 1;
        });
    // The toolkit is told after the script, whether or not a function is bound or its call
    // succeeded.
    UI_MultiColumnTree::NotifyOfSelectionChanged(RowList(selected));
}

bool LuaMultiColumnTree::NotifyOfRowContextMenu(const RowP& row, const controls::PointF& point,
                                                qelui::ui::UI_Node* node, int32_t column)
{
    const BoundFunction* function = FindBinding("mctRowContextMenu");
    const bool handled = function && CallBoundFunction(*function, true, 6, [&](lua_State* L) {
        PushRow(L, row);
        vellam::PushPointF32ToLua(L, point);
        const int pushed = LuaControlWrapperFactory(qelui::ui::UI_NodeP(node), L) ? 1 : 0;
        // Nil stands in for a node that gets no wrapper, so the column stays the fourth argument.
        if (!pushed)
            lua_pushnil(L);
        PushColumn(L, column);
        return 4;
    });
    // Anything but a handled answer, a missing function included, falls through to the toolkit's
    // own menu handling.
    return handled || UI_MultiColumnTree::NotifyOfRowContextMenu(row, point, node, column);
}

}
