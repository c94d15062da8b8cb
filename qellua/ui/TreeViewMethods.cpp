// The tree's script methods over its look: columns and their widths, geometry of rows and cells, focus, borders,
// grid lines, colours, and the text of cells.
#include "qellua/ui/MethodTables.h"

#include "qellua/ValueConverters.h"
#include "qellua/ui/DrawingText.h"
#include "qellua/ui/DrawnStrings.h"
#include "qellua/ui/TreeMethodFrame.h"
#include "qellua/ui/VellamProxy.h"
#include "qellua/ui/WrapperFactory.h"

#include "toolkit/qelui/vellam/Vellam.h"

#include <vector>

namespace qellua::ui {

namespace {

namespace controls = qelui::controls;
using qelui::vellam::ColorRGBA;

// Zero is accepted and reaches the tree, while a negative count is dropped without an error, so a
// script that passes -1 leaves the columns as they were.
int SetNumberOfColumns(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        const int32_t count = CheckInteger32(L, 2);
        if (count >= 0)
            tree.SetNumberOfColumns(count);
        return 0;
    });
}

int GetNumberOfColumns(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        lua_pushnumber(L, tree.GetNumberOfColumns());
        return 1;
    });
}

// The script's double is narrowed to float with no range check here, so a height such as 20.1 is
// already rounded when the tree receives it.
int SetRowHeight(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        tree.SetRowHeight(static_cast<float>(luaL_checknumber(L, 2)));
        return 0;
    });
}

int GetRowHeight(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        lua_pushnumber(L, tree.GetRowHeight());
        return 1;
    });
}

// A column the tree cannot use is ignored rather than reported, as in the other column setters
// here.
int SetColumnWidth(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        int32_t column = 0;
        // The verdict on the column is kept and acted on only after the width has been read. A
        // width that is not a number therefore raises an error even when the column would have
        // been ignored.
        const bool isColumn = ColumnArgument(L, 2, column);
        const auto width = static_cast<float>(luaL_checknumber(L, 3));
        if (isColumn)
            tree.SetColumnWidth(column, width);
        return 0;
    });
}

int GetColumnWidth(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        int32_t column = 0;
        // Returning 0 hands the script no value at all instead of a nil or a zero width, so an
        // unusable column can be told apart from a column of width 0.
        if (!ColumnArgument(L, 2, column))
            return 0;
        lua_pushnumber(L, tree.GetColumnWidth(column));
        return 1;
    });
}

// Wraps the one column in a list of one and goes through the same tree call as
// SetResizableColumns. The cast to unsigned is reached only after ColumnArgument has accepted the
// column.
int SetResizableColumn(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        int32_t column = 0;
        if (ColumnArgument(L, 2, column))
            tree.SetAutoResizableColumns({static_cast<uint32_t>(column)});
        return 0;
    });
}

// Collects the accepted entries of the array at argument 2 and hands them to the tree in one call.
// Entries that ColumnArgument refuses are left out, so three entries with one refused give a list
// of two, and an empty table gives an empty list.
int SetResizableColumns(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        luaL_checktype(L, 2, LUA_TTABLE);
        const size_t count = lua_objlen(L, 2);
        std::vector<uint32_t> columns;
        // Lua arrays start at 1, hence the loop from 1 up to and including count.
        for (size_t index = 1; index <= count; ++index) {
            // A raw read, so an __index metamethod on the table is not run. The value lands on top
            // of the stack, which is why ColumnArgument looks at index -1.
            lua_rawgeti(L, 2, static_cast<int>(index));
            int32_t column = 0;
            if (ColumnArgument(L, -1, column))
                columns.push_back(static_cast<uint32_t>(column));
            // Removes the entry just read. Without it the stack would grow by one slot per entry,
            // and a long table could overrun the space Lua guarantees to a C function.
            lua_pop(L, 1);
        }
        tree.SetAutoResizableColumns(columns);
        return 0;
    });
}

int SetDrawSpinnerBeforeColumn(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        int32_t column = 0;
        if (ColumnArgument(L, 2, column))
            tree.SetDrawSpinnerBeforeColumn(column);
        return 0;
    });
}

int GetDrawSpinnerBeforeColumn(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        // The tree counts columns from 0 and scripts count from 1, so tree column 2 is reported as
        // 3 and a stored -1 as 0. The cast comes before the addition so that the sum is made in
        // floating point and cannot overflow int32_t.
        lua_pushnumber(L, static_cast<lua_Number>(tree.GetDrawSpinnerBeforeColumn()) + 1);
        return 1;
    });
}

int GetOpenedRowsFirstColumnMinWidth(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        lua_pushnumber(L, tree.GetOpenedRowsFirstColumnMinWidth());
        return 1;
    });
}

int SetRowHierarchyIndent(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        tree.SetDefaultHierarchyIndent(static_cast<float>(luaL_checknumber(L, 2)));
        return 0;
    });
}

// On a hit the script gets two results, the row and its column; on a miss it gets a single nil.
// Callers can therefore test the first result alone.
int FindCellAtPoint(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        controls::PointF point{};
        vellam::GetPointF32FromLua(L, 2, point);
        controls::UI_MultiColumnTreeRowP row;
        int32_t column = -1;
        if (!tree.FindCellAtPoint(point, row, column)) {
            lua_pushnil(L);
            return 1;
        }
        PushRow(L, row);
        // Converts to the script's count from 1: tree column 0 comes back as 1.
        lua_pushnumber(L, static_cast<lua_Number>(column) + 1);
        return 2;
    });
}

// The row answers for its own rectangle, so the tree passed to the callback goes unused. A missing
// row gives no result, but only after the column has been checked, so a column that is not a
// number raises an error either way.
int GetCellRect(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree&) {
        const controls::UI_MultiColumnTreeRowP row = RowArgument(L, 2);
        // Read as 64 bits so that values beyond int32_t can be compared with the limits below
        // before they are narrowed.
        const int64_t column = CheckInteger<int64_t>(L, 3);
        if (!row)
            return 0;
        // Script column 1 becomes 0 and 3 becomes 2. Anything outside 1 to INT32_MAX, such as 0 or
        // 2147483648, becomes -1, so the subtraction and the cast never leave the range of
        // int32_t. The row is still asked for a rectangle with that -1.
        const int32_t toolkitColumn = column < 1 || column > INT32_MAX ? -1 : static_cast<int32_t>(column - 1);
        return vellam::PushRectF32ToLua(L, row->GetCellRect(toolkitColumn));
    });
}

int GetScrollView(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        // The factory's result decides the count: one value when it reports success, none
        // otherwise.
        return LuaControlWrapperFactory(qelui::ui::UI_NodeP(tree.GetScrollView()), L) ? 1 : 0;
    });
}

int SetDrawGridLines(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        tree.SetDrawGridLines(BooleanArgument(L, 2), BooleanArgument(L, 3));
        return 0;
    });
}

// Unlike its neighbours, this reads its colours before entering TreeMethod, so a bad colour is met
// before the tree argument is looked at. The callback borrows both locals by reference and must
// not outlive this call.
int SetGridLineColors(lua_State* L)
{
    // Both colours start as opaque black, which stands wherever the reader writes nothing.
    ColorRGBA horizontal{0, 0, 0, 1};
    ColorRGBA vertical{0, 0, 0, 1};
    vellam::GetColorRGBAFromLua(L, 2, horizontal);
    vellam::GetColorRGBAFromLua(L, 3, vertical);
    return TreeMethod(L, [&](LuaMultiColumnTree& tree) {
        tree.SetGridLineColors(horizontal, vertical);
        return 0;
    });
}

int SetCustomBackgroundColor(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        // Starts with every component at zero, alpha included, where the grid line colours start
        // opaque.
        ColorRGBA colour{0, 0, 0, 0};
        vellam::GetColorRGBAFromLua(L, 2, colour);
        tree.SetCustomBackgroundColor(colour);
        return 0;
    });
}

// Uses the tree's own clearing call instead of setting a transparent colour, so having no custom
// colour stays distinct from having an invisible one.
int ClearCustomBackgroundColor(lua_State* L)
{
    return TreeMethod(L, [](LuaMultiColumnTree& tree) {
        tree.ClearCustomBackgroundColor();
        return 0;
    });
}

// The drawing context of the proxy at index; null once the proxy is dead.
qelui::vellam::Vellam* ContextArgument(lua_State* L, int index) { return vellam::CheckVellamProxy(L, index)->context; }

// Treats nil like an absent argument, so a script can skip one in the middle: nil for the size and
// 4 for the inset keeps the default size. A false counts as given and then fails the number check.
bool Given(lua_State* L, int index) { return !lua_isnoneornil(L, index); }

// (context, rect, text, colour [, size [, inset [, font [, second [, alignment]]]]]): nil takes the default, a font
// name that names no font the default font.
int DrawCellString(lua_State* L)
{
    // A dead context does not end the call early: every argument is still checked and the strings
    // are still recorded, and only the drawing itself is skipped.
    return TreeMethod(L, [L](LuaMultiColumnTree&) {
        qelui::vellam::Vellam* context = ContextArgument(L, 2);
        controls::RectF rect(0, 0, 0, 0);
        vellam::GetRectF32FromLua(L, 3, rect);
        // The length travels with the pointer so that text holding a zero byte is recorded and
        // converted whole.
        size_t length = 0;
        const char* text = luaL_checklstring(L, 4, &length);
        ColorRGBA colour{0, 0, 0, 1};
        vellam::GetColorRGBAFromLua(L, 5, colour);
        const float size = Given(L, 6) ? static_cast<float>(luaL_checknumber(L, 6))
                                       : controls::UI_MultiColumnTree::GetCellTextFontSize();
        const float inset = Given(L, 7) ? static_cast<float>(luaL_checknumber(L, 7))
                                        : controls::UI_MultiColumnTree::GetCellTextLeftInset();
        const std::u16string font = vellam::ReadFontName(L, 8);
        // Both parts count as the tree's drawn strings (for the test runs that read them).
        drawn::Record(text, length);
        // Stays empty when argument 9 is missing, and is passed on in that state; only a given
        // second string is recorded.
        std::u16string second;
        if (Given(L, 9)) {
            size_t secondLength = 0;
            const char* bytes = luaL_checklstring(L, 9, &secondLength);
            second = vellam::ToUTF16(bytes, secondLength);
            drawn::Record(bytes, secondLength);
        }
        const int32_t alignment = OptInteger32(L, 10, 0);
        // Truncation at the end, with an ellipsis.
        constexpr int32_t kTruncation = 2;
        if (context)
            controls::UI_MultiColumnTree::DrawCellString(*context, rect, vellam::ToUTF16(text, length), colour, size,
                                                         inset, font, second, alignment, kTruncation);
        return 0;
    });
}

// (context, text [, size [, font]]): the width of the text; 0 without a supplier.
int MeasureStringWidth(lua_State* L)
{
    // Optional arguments are judged by the stack height, with the tree itself at index 1, and not
    // by Given. A nil in the size position therefore counts as present and raises an error, where
    // DrawCellString would take the default.
    return TreeMethod(L, [L](LuaMultiColumnTree&) {
        qelui::vellam::Vellam* context = ContextArgument(L, 2);
        size_t length = 0;
        const char* text = luaL_checklstring(L, 3, &length);
        const float size = lua_gettop(L) >= 4 ? static_cast<float>(luaL_checknumber(L, 4))
                                              : controls::UI_MultiColumnTree::GetCellTextFontSize();
        const std::u16string font = lua_gettop(L) >= 5 ? vellam::ReadFontName(L, 5) : vellam::DefaultFontName();
        // Null passes down the chain: no context gives no supplier, no supplier gives no font, and
        // no font gives the width 0.
        qelui::vellam::SupplierInterface* supplier = context ? context->GetSupplier() : nullptr;
        const qelui::vellam::FontP made = supplier ? supplier->NewFont(font, 0, size) : nullptr;
        lua_pushnumber(L, made ? made->MeasureString(vellam::ToUTF16(text, length), -1) : 0);
        return 1;
    });
}

}

// The empty pair at the end marks where registration stops, so new methods go above it. Plain
// on/off switches need no function of their own: TreeFlagMethod is instantiated with the tree's
// member function. A const array at namespace scope is private to its file unless an earlier
// declaration makes it extern.
const luaL_Reg treeViewMethods[] = {
    {"SetNumberOfColumns", SetNumberOfColumns},
    {"GetNumberOfColumns", GetNumberOfColumns},
    {"SetRowHeight", SetRowHeight},
    {"GetRowHeight", GetRowHeight},
    {"SetColumnWidth", SetColumnWidth},
    {"GetColumnWidth", GetColumnWidth},
    {"SetResizableColumn", SetResizableColumn},
    {"SetResizableColumns", SetResizableColumns},
    {"SetDrawSpinnerBeforeColumn", SetDrawSpinnerBeforeColumn},
    {"GetDrawSpinnerBeforeColumn", GetDrawSpinnerBeforeColumn},
    {"GetOpenedRowsFirstColumnMinWidth", GetOpenedRowsFirstColumnMinWidth},
    {"SetRowHierarchyIndent", SetRowHierarchyIndent},
    {"FindCellAtPoint", FindCellAtPoint},
    {"GetCellRect", GetCellRect},
    {"GetScrollView", GetScrollView},
    {"SetWantsKeyboardFocus", TreeFlagMethod<&controls::UI_MultiColumnTree::SetWantsKeyboardFocus>},
    {"SetIndicateFocus", TreeFlagMethod<&controls::UI_MultiColumnTree::SetIndicateFocus>},
    {"SetShowBorder", TreeFlagMethod<&controls::UI_MultiColumnTree::SetShowBorder>},
    {"SetDrawGridLines", SetDrawGridLines},
    {"SetAllowChildren", TreeFlagMethod<&controls::UI_MultiColumnTree::SetAllowChildren>},
    {"SetGridLineColors", SetGridLineColors},
    {"SetCustomBackgroundColor", SetCustomBackgroundColor},
    {"ClearCustomBackgroundColor", ClearCustomBackgroundColor},
    {"DrawCellString", DrawCellString},
    {"MeasureStringWidth", MeasureStringWidth},
    {nullptr, nullptr},
};

}
