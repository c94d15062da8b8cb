// The tree's script methods over its rows: making, inserting and removing rows, layout after changes, lookups and
// lists, selection, and opening and closing.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/TreeMethodFrame.h"

#include <string>
#include <vector>

namespace qellua::ui {

namespace {

namespace controls = qelui::controls;
using controls::UI_MultiColumnTreeRowP;
using RowList = controls::UI_MultiColumnTreeRowList;

// The optional id at index: empty for none or nil.
qelcore::utility::UTF8String OptId(lua_State* L, int index)
{
    // A missing id becomes an empty one. Otherwise the length is taken along, so zero bytes inside
    // survive, and a number is accepted as its text: 12 becomes "12".
    if (lua_isnoneornil(L, index))
        return {};
    size_t length = 0;
    const char* id = luaL_checklstring(L, index, &length);
    return qelcore::utility::UTF8String(id, length);
}

// The row argument when the value there is a userdata, else empty.
UI_MultiColumnTreeRowP RowIfUserData(lua_State* L, int index)
{
    // Lets scripts pass nil, false or anything else that is no userdata to mean "no row". A
    // userdata that is not a row still raises the argument error.
    return lua_type(L, index) == LUA_TUSERDATA ? RowArgument(L, index) : nullptr;
}

// Pushes the new row when the tree took it (a position of 0 or more), else nothing.
int PushAddedRow(lua_State* L, int32_t position, const LuaMultiColumnTreeRowP& row)
{
    if (position < 0)
        return 0;
    PushRow(L, row);
    return 1;
}

// Arguments are the parent, the redraw flag, the id and a flag for the new row that is true when
// left out. Without a parent the tree gets an empty one.
int CreateAndAppendRow(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        const UI_MultiColumnTreeRowP parent = RowIfUserData(L, 2);
        const bool redraw = BooleanArgument(L, 3);
        // The pointer owns the row from its making on, so a row the tree refuses goes away at the
        // end of the call.
        const LuaMultiColumnTreeRowP row(new LuaMultiColumnTreeRow(OptId(L, 4), OptBoolean(L, 5, true)));
        return PushAddedRow(L, tree.AppendRow(row, parent, redraw), row);
    });
}

// Like CreateAndAppendRow, with the row to insert before as argument 3, which moves redraw and id
// up by one. The row's flag is fixed at true here, not open to the script.
int CreateAndInsertRow(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        const UI_MultiColumnTreeRowP parent = RowIfUserData(L, 2);
        const UI_MultiColumnTreeRowP before = RowIfUserData(L, 3);
        const bool redraw = BooleanArgument(L, 4);
        const LuaMultiColumnTreeRowP row(new LuaMultiColumnTreeRow(OptId(L, 5), true));
        return PushAddedRow(L, tree.InsertRow(row, parent, before, redraw, false), row);
    });
}

int RemoveAllRows(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        tree.RemoveAllRows(BooleanArgument(L, 2));
        return 0;
    });
}

// The row is required, though its userdata may hold none. Left-out flags count as true for
// argument 3 and false for argument 4.
int RemoveRow(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        const UI_MultiColumnTreeRowP row = RowArgument(L, 2);
        tree.RemoveRow(row, OptBoolean(L, 3, true), OptBoolean(L, 4, false));
        return 0;
    });
}

int LayoutAfterAppendRow(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        // The count of arguments decides, not their value: a call without one passes no row, while
        // anything given has to be a row userdata, nil included.
        tree.LayoutAfterAppendRow(lua_gettop(L) >= 2 ? RowArgument(L, 2) : nullptr);
        return 0;
    });
}

int LayoutAfterInsertRow(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        // Here nil and a missing argument both mean no row.
        tree.LayoutAfterInsertRow(OptRowArgument(L, 2), false);
        return 0;
    });
}

int LayoutAfterRemoveRow(lua_State* L)
{
    return TreeMethod(L, [](LuaMultiColumnTree& tree) {
        tree.LayoutAfterRemoveRow();
        return 0;
    });
}

// The flag is false when left out; the final 0 is not open to scripts.
int ScrollRowIntoView(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        const UI_MultiColumnTreeRowP row = RowArgument(L, 2);
        tree.ScrollRowIntoView(row, OptBoolean(L, 3, false), 0);
        return 0;
    });
}

int Init(lua_State* L)
{
    // The scroll view's own flag, added to whatever the script asks for.
    constexpr uint32_t kScrollViewFlag = 0x200;
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        // Added with a bitwise or, so the script cannot turn it off: no argument gives 0x200, 0x3
        // gives 0x203, and 0x200 itself stays 0x200.
        tree.Init(static_cast<uint32_t>(OptInteger32(L, 2, 0)) | kScrollViewFlag);
        return 0;
    });
}

// Argument 2 goes to the tree as a truth value, false when missing. The count is pushed as a plain
// number.
int CountRows(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        lua_pushnumber(L, static_cast<lua_Number>(tree.CountRows(BooleanArgument(L, 2))));
        return 1;
    });
}

int GetRow(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        // The index goes to the tree as given, without the shift from 1-based that ColumnArgument
        // makes for columns.
        return PushRowResult(L, tree.GetRow(CheckInteger<int64_t>(L, 2)));
    });
}

// The first of our rows, in pre-order from the top-level rows, that matches; rows of another class are passed over
// with their descendants. The walk keeps its own stack, so that no depth of rows can exhaust the thread's.
template <typename Matches>
UI_MultiColumnTreeRowP FindRow(const LuaMultiColumnTree& tree, Matches&& matches)
{
    const RowList& top = tree.GetTopLevelRows();
    std::vector<const controls::UI_MultiColumnTreeRow*> pending;
    pending.reserve(top.size());
    // Pushed from last to first, because the stack gives back the newest entry first and the first
    // row must be tested first. With top rows A and B, and A1 and A2 under A, the order is A, A1,
    // A2, B.
    for (auto row = top.rbegin(); row != top.rend(); ++row)
        pending.push_back(row->get());
    while (!pending.empty()) {
        const auto* row = dynamic_cast<const LuaMultiColumnTreeRow*>(pending.back());
        pending.pop_back();
        // The children of a row of another class are never pushed, which is how its descendants
        // are passed over.
        if (!row)
            continue;
        // The walk reads the tree as const, but the caller hands the row to a script that may
        // change it.
        if (matches(*row))
            return UI_MultiColumnTreeRowP(const_cast<LuaMultiColumnTreeRow*>(row));
        const RowList& children = row->GetChildRows();
        // Reversed like the top rows. The children land above the row's waiting siblings, so the
        // whole subtree is tested before the next sibling.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.push_back(child->get());
    }
    return nullptr;
}

int GetRowById(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        size_t length = 0;
        const char* bytes = luaL_checklstring(L, 2, &length);
        // Built with the length from the stack, so the comparison covers the whole id, zero bytes
        // included.
        const qelcore::utility::UTF8String id(bytes, length);
        return PushRowResult(L, FindRow(tree, [&id](const LuaMultiColumnTreeRow& row) { return row.GetID() == id; }));
    });
}

int GetRowByNumericId(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        // Reads 64 bits and keeps the low 32, so ids above the signed 32-bit range work:
        // 4294967295 is kept, and -1 names the same id.
        const auto id = static_cast<uint32_t>(CheckInteger<int64_t>(L, 2));
        return PushRowResult(
            L, FindRow(tree, [id](const LuaMultiColumnTreeRow& row) { return row.GetNumericID() == id; }));
    });
}

int GetRowDepth(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        lua_pushnumber(L, tree.GetRowDepth(RowArgument(L, 2)));
        return 1;
    });
}

int SetRowHasCustomChild(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        // Anything but a userdata is passed over without an error, unlike in most methods here
        // that take a row.
        if (lua_type(L, 2) != LUA_TUSERDATA)
            return 0;
        const UI_MultiColumnTreeRowP row = RowArgument(L, 2);
        const bool has = BooleanArgument(L, 3);
        // A height left out is 0; one that is given has to be a number, so an explicit nil raises
        // the argument error.
        const float height = lua_gettop(L) >= 4 ? static_cast<float>(luaL_checknumber(L, 4)) : 0.0f;
        tree.SetRowHasCustomChild(row, has, height);
        return 0;
    });
}

// A method returning a list of the tree's rows.
template <RowList (*List)(const LuaMultiColumnTree& tree)>
int RowListMethod(lua_State* L)
{
    // The list function is a template argument, so each use is a function of its own that fits a
    // method table entry without captured state.
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        PushRowList(L, List(tree));
        return 1;
    });
}

// These three return the list by value to share the one signature RowListMethod takes; the
// script's list is built from that copy.
RowList TopLevelRows(const LuaMultiColumnTree& tree) { return tree.GetTopLevelRows(); }
RowList OpenedRows(const LuaMultiColumnTree& tree) { return tree.GetOpenedRows(); }
RowList VisibleRows(const LuaMultiColumnTree& tree) { return tree.GetVisibleRows(); }

// Cheaper for scripts than GetOpenedRows when only the number matters, since no row is pushed.
int GetNumOpenedRows(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        lua_pushnumber(L, static_cast<lua_Number>(tree.GetOpenedRows().size()));
        return 1;
    });
}

int SetSupportMultipleSelections(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        tree.SetSupportMultipleSelections(BooleanArgument(L, 2));
        return 0;
    });
}

int SelectRow(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        const UI_MultiColumnTreeRowP row = RowArgument(L, 2);
        const bool replace = BooleanArgument(L, 3);
        const bool notify = BooleanArgument(L, 4);
        // A row userdata that holds no row clears the selection, and the replace flag then plays
        // no part. A nil argument does not get this far, because RowArgument raises its error.
        if (row)
            tree.SelectRow(row, replace, notify, true);
        else
            tree.DeselectAllRows(notify);
        return 0;
    });
}

int SelectRows(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        luaL_checktype(L, 2, LUA_TTABLE);
        // The length operator's count, so the table should be a sequence without holes.
        const size_t count = lua_objlen(L, 2);
        RowList rows;
        for (size_t index = 1; index <= count; ++index) {
            lua_rawgeti(L, 2, static_cast<int>(index));
            // An entry that is no row userdata raises the argument error; one that holds no row is
            // skipped. Three entries with one of them empty select two rows.
            if (UI_MultiColumnTreeRowP row = RowArgument(L, -1))
                rows.push_back(std::move(row));
            // Pops the entry, so the stack does not grow with the table, and arguments 3 and 4
            // keep their places.
            lua_pop(L, 1);
        }
        const bool replace = BooleanArgument(L, 3);
        const bool notify = BooleanArgument(L, 4);
        // An empty table, or one whose entries hold no rows, clears the selection whatever the
        // replace flag says.
        if (rows.empty())
            tree.DeselectAllRows(notify);
        else
            tree.SelectRows(rows, replace, notify, true);
        return 0;
    });
}

// The flag is false when left out.
int SelectAllRows(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        tree.SelectAllRows(OptBoolean(L, 2, false));
        return 0;
    });
}

int GetSelectedRows(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        // A true argument asks for the rows in the order of their row index. One list serves both
        // results, so the count fits the rows pushed.
        const RowList rows = OptBoolean(L, 2, false) ? tree.GetSelectedRowsSortByRowIndex() : tree.GetSelectedRows();
        PushRowList(L, rows);
        lua_pushnumber(L, static_cast<lua_Number>(rows.size()));
        return 2;
    });
}

int SetCustomSelectionColor(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        // Read as 64 bits first, because a colour with its top bit set does not fit a signed
        // 32-bit integer: 0xFFFF0000 is 4294901760 and passes unchanged.
        tree.SetCustomSelectionColor(static_cast<uint32_t>(CheckInteger<int64_t>(L, 2)));
        return 0;
    });
}

int ClearCustomSelectionColor(lua_State* L)
{
    return TreeMethod(L, [](LuaMultiColumnTree& tree) {
        tree.ClearCustomSelectionColor();
        return 0;
    });
}

// A method asking the tree about the row argument.
template <bool (controls::UI_MultiColumnTree::*Ask)(const UI_MultiColumnTreeRowP&) const>
int RowQuestion(lua_State* L)
{
    // The tree's method is a template argument; IsRowOpen and IsRowVisible both come from here.
    // The row userdata may hold none, in which case the tree is asked about an empty row.
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        lua_pushboolean(L, (tree.*Ask)(RowArgument(L, 2)) ? 1 : 0);
        return 1;
    });
}

// Opens or closes the row argument alone.
template <void (controls::UI_MultiColumnTree::*Change)(const UI_MultiColumnTreeRowP&, bool)>
int RowChange(lua_State* L)
{
    // The fixed false is what limits the change to this one row; scripts have no argument for it.
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        (tree.*Change)(RowArgument(L, 2), false);
        return 0;
    });
}

template <void (controls::UI_MultiColumnTree::*Change)()>
int TreeChange(lua_State* L)
{
    // For the operations on all top-level rows, which take no argument and give no answer.
    return TreeMethod(L, [](LuaMultiColumnTree& tree) {
        (tree.*Change)();
        return 0;
    });
}

int SetAllowOpeningAndClosingAllRowsAtOnceViaOptionKey(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        tree.SetAllowOpeningAndClosingAllRowsAtOnceViaOptionKey(BooleanArgument(L, 2));
        return 0;
    });
}

int ExecuteFunctionInDeferredLayoutMode(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        // Without a function nothing happens: no deferring begins, and no layout follows.
        if (lua_type(L, 2) != LUA_TFUNCTION)
            return 0;
        // Declared before the scope below, so it is destroyed after it: the layout at the scope's
        // end still finds a live tree, even if the function dropped the last other reference.
        const boost::intrusive_ptr<LuaMultiColumnTree> held(&tree);
        // The scope ends, and the tree is laid out once, however the function ends.
        const controls::UI_MultiColumnTree::ScDeferLayoutForOpenAndCloseRow deferred(&tree);
        lua_pushvalue(L, 2);
        // A protected call, so that an error in the function comes back here and the scope ends in
        // the normal way. The function gets no arguments, its results are dropped, and the script
        // is not told of an error.
        lua_pcall(L, 0, 0, 0);
        return 0;
    });
}

}

// The tree's row part of the method table; sorting, dragging and binding are in
// treeOperationMethods. Simple forwards are made from the templates above, so adding one takes a
// line here, provided the tree's method has the signature the template names.
const luaL_Reg treeRowMethods[] = {
    {"CreateAndAppendRow", CreateAndAppendRow},
    {"CreateAndInsertRow", CreateAndInsertRow},
    {"RemoveAllRows", RemoveAllRows},
    {"RemoveRow", RemoveRow},
    {"LayoutAfterAppendRow", LayoutAfterAppendRow},
    {"LayoutAfterInsertRow", LayoutAfterInsertRow},
    {"LayoutAfterRemoveRow", LayoutAfterRemoveRow},
    {"ScrollRowIntoView", ScrollRowIntoView},
    {"Init", Init},
    {"CountRows", CountRows},
    {"GetRow", GetRow},
    {"GetRowById", GetRowById},
    {"GetRowByNumericId", GetRowByNumericId},
    {"GetRowDepth", GetRowDepth},
    {"SetRowHasCustomChild", SetRowHasCustomChild},
    {"GetTopLevelRows", RowListMethod<TopLevelRows>},
    {"GetOpenedRows", RowListMethod<OpenedRows>},
    {"GetNumOpenedRows", GetNumOpenedRows},
    {"GetVisibleRows", RowListMethod<VisibleRows>},
    {"SetSupportMultipleSelections", SetSupportMultipleSelections},
    {"SelectRow", SelectRow},
    {"SelectRows", SelectRows},
    {"SelectAllRows", SelectAllRows},
    {"GetSelectedRows", GetSelectedRows},
    {"SetCustomSelectionColor", SetCustomSelectionColor},
    {"ClearCustomSelectionColor", ClearCustomSelectionColor},
    {"IsRowOpen", RowQuestion<&controls::UI_MultiColumnTree::IsRowOpen>},
    {"IsRowVisible", RowQuestion<&controls::UI_MultiColumnTree::IsRowVisible>},
    {"OpenRow", RowChange<&controls::UI_MultiColumnTree::OpenRow>},
    {"CloseRow", RowChange<&controls::UI_MultiColumnTree::CloseRow>},
    {"OpenAllTopLevelRows", TreeChange<&controls::UI_MultiColumnTree::OpenAllTopLevelRows>},
    {"CloseAllTopLevelRows", TreeChange<&controls::UI_MultiColumnTree::CloseAllTopLevelRows>},
    {"SetAllowOpeningAndClosingAllRowsAtOnceViaOptionKey", SetAllowOpeningAndClosingAllRowsAtOnceViaOptionKey},
    {"ExecuteFunctionInDeferredLayoutMode", ExecuteFunctionInDeferredLayoutMode},
    {nullptr, nullptr},
};

}
