// The multi-column tree through its own calls: comparisons that are no ordering, callbacks that change the rows,
// appends it must refuse, the header's columns and widths, dragged rows, and answers before the tree is shown.
#include "toolkit/qelui/tree/UI_MultiColumnTree.h"
#include "toolkit/qelui/tree/UI_MultiColumnTreeHeaderRow.h"
#include "toolkit/tests/ToolkitTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <stdexcept>

namespace toolkit_tests {
namespace {

using namespace qelui::controls;
using Row = UI_MultiColumnTreeRow;
using RowP = UI_MultiColumnTreeRowP;
using RowList = UI_MultiColumnTreeRowList;

RowP newRow(bool open = false) { return RowP(new Row(open)); }

// Top-level rows, each with the same number of children.
RowList fill(UI_MultiColumnTree& tree, size_t top, size_t children)
{
    RowList rows;
    for (size_t i = 0; i < top; ++i) {
        rows.push_back(newRow());
        // The returned index is compared with i, so the tree must have no top-level rows when this
        // is called.
        EXPECT_EQ(tree.AppendRow(rows.back(), nullptr), static_cast<int32_t>(i));
        for (size_t j = 0; j < children; ++j)
            EXPECT_EQ(tree.AppendRow(newRow(), rows[i]), static_cast<int32_t>(j));
    }
    return rows;
}

// Every list of siblings holds each of its rows once, and each row knows where it stands.
void expectConsistent(const UI_MultiColumnTree& tree, size_t top, size_t children)
{
    // A failed ASSERT leaves this helper but not the calling test. It guards the loop below, which
    // would otherwise ask for rows that are not there.
    ASSERT_EQ(tree.CountRows(false), top);
    // Each top-level row counts itself and its children: 300 rows with 5 children give 300 * 6 =
    // 1800.
    EXPECT_EQ(tree.CountRows(true), top * (children + 1));
    std::set<const Row*> seen;
    for (size_t i = 0; i < top; ++i) {
        const RowP row = tree.GetRow(static_cast<int64_t>(i));
        ASSERT_EQ(row->CountChildRows(), children);
        // Inserting into the set fails for a pointer already in it, so a row that a sort
        // duplicated, within one list or across two, is caught here.
        EXPECT_TRUE(seen.insert(row.get()).second);
        for (size_t j = 0; j < children; ++j) {
            const RowP child = row->GetChildRow(static_cast<int64_t>(j));
            EXPECT_EQ(row->GetChildRowIndex(child.get()), static_cast<int64_t>(j));
            EXPECT_EQ(child->GetParentRow(), row);
            EXPECT_TRUE(seen.insert(child.get()).second);
        }
    }
}

// Comparison functions come from the tree's user and may contradict themselves. The resulting
// order is left open; what is checked is that no row is lost, doubled or moved to another parent.
TEST(TreeSorting, ComparisonsThatAreNoOrderingYieldSomeOrder)
{
    // The fixed seed makes the random answers the same on each run, so a failure can be repeated.
    std::mt19937 random(7);
    int calls = 0;
    const std::pair<const char*, RowSortingFunction> comparisons[] = {
        {"always true", [](Row*, Row*) { return true; }},
        {"random", [&random](Row*, Row*) { return random() % 2 == 0; }},
    };
    for (const auto& [name, comparison] : comparisons) {
        // The checks run inside a helper, so the trace is what tells which comparison failed.
        SCOPED_TRACE(name);
        boost::intrusive_ptr<UI_MultiColumnTree> tree(new UI_MultiColumnTree);
        fill(*tree, 300, 5);
        tree->SetRowSortingFunction(std::make_shared<RowSortingFunction>(comparison));
        tree->SortTree();
        expectConsistent(*tree, 300, 5);
    }

    // A comparison that throws midway leaves every list as it was.
    boost::intrusive_ptr<UI_MultiColumnTree> tree(new UI_MultiColumnTree);
    const RowList rows = fill(*tree, 50, 3);
    // Putting 50 rows in order takes at least 49 comparisons, so the 40th call comes while sorting
    // is still under way. Only that call throws; later ones answer false.
    tree->SetRowSortingFunction(std::make_shared<RowSortingFunction>([&calls](Row*, Row*) -> bool {
        if (++calls == 40)
            throw std::runtime_error("no order");
        return false;
    }));
    // The exception must not leave SortTree, or the test would end here as failed.
    tree->SortTree();
    EXPECT_GE(calls, 40);
    EXPECT_EQ(tree->GetTopLevelRows(), rows);
    expectConsistent(*tree, 50, 3);
}

// Notified after the change, the handler may take every row away.
class ClearingTree : public UI_MultiColumnTree {
public:
    // Removing the rows empties the selection, which calls this handler again from within itself.
    // The check for an empty list stops that second call from removing rows once more.
    void NotifyOfSelectionChanged(const RowList& selected) override
    {
        ++notified;
        if (!selected.empty())
            RemoveAllRows(true);
    }
    int notified = 0;
};

TEST(TreeCallbacks, SelectionHandlerMayRemoveAllRows)
{
    boost::intrusive_ptr<ClearingTree> tree(new ClearingTree);
    tree->SetSupportMultipleSelections(true);
    RowList rows = fill(*tree, 4, 2);
    // The rows go away while SelectRows is still running, so it must not rely on them after
    // notifying. The list built here and the one in rows still hold references to them.
    tree->SelectRows({rows[1], rows[1]->GetChildRow(0), rows[3]}, true, true);
    EXPECT_EQ(tree->CountRows(true), 0u);
    EXPECT_TRUE(tree->GetSelectedRows().empty());
    // One call for the three selected rows and a nested one for the selection emptied by
    // RemoveAllRows.
    EXPECT_EQ(tree->notified, 2);

    rows = fill(*tree, 3, 0);
    tree->SelectAllRows(true);
    EXPECT_EQ(tree->CountRows(true), 0u);
    // The counter is not reset between the two parts, so the same pair of calls brings it from 2
    // to 4.
    EXPECT_EQ(tree->notified, 4);
    for (const RowP& row : rows)
        EXPECT_EQ(row->GetTree(), nullptr);
}

TEST(TreeCallbacks, RowChangesFromDrawingAndSortingAreRefused)
{
    // Set up before the callbacks run, so that their refusals land in the captured file.
    const CapturedLog log;
    const auto window = shownWindow(200, 100);
    boost::intrusive_ptr<UI_MultiColumnTree> tree(new UI_MultiColumnTree);
    tree->UI_SetLocalRectF(RectF(0, 0, 200, 100));
    window->ChildPushBack(tree);
    const RowList rows = fill(*tree, 2, 0);
    std::vector<int32_t> answers;
    // The callback runs while the tree walks its rows to paint them. Appending then could change
    // the list under that walk, so the tree has to answer -1.
    tree->SetDrawCellOfRowCallback(std::make_shared<DrawCellOfRowFunction>(
        [&](qelui::vellam::Vellam&, Row*, int32_t, const RectF&) { answers.push_back(tree->AppendRow(newRow(), nullptr)); }));
    // Painting happens inside this call and is what triggers the draw callback.
    grab(*window);
    tree->SetDrawCellOfRowCallback(nullptr);
    tree->SetRowSortingFunction(std::make_shared<RowSortingFunction>([&](Row* a, Row*) {
        // This answer is not recorded; the comparison with the original rows below shows that
        // nothing was removed.
        tree->RemoveRow(a);
        answers.push_back(tree->InsertRow(newRow(), nullptr, nullptr));
        return false;
    }));
    tree->SortTree();
    // Without this, a callback that never ran would let the loop below pass with nothing to check.
    ASSERT_GE(answers.size(), 2u);
    for (const int32_t answer : answers)
        EXPECT_EQ(answer, -1);
    EXPECT_EQ(tree->GetTopLevelRows(), rows);
    // The refused RemoveRow calls may log as well, so the log can hold more refusals than there
    // are answers.
    EXPECT_GE(log.Count("refused"), answers.size());
}

TEST(TreeRows, AppendsAndInsertsGiveTheSiblingIndexOrRefuse)
{
    boost::intrusive_ptr<UI_MultiColumnTree> tree(new UI_MultiColumnTree);
    boost::intrusive_ptr<UI_MultiColumnTree> other(new UI_MultiColumnTree);
    const RowList rows = fill(*tree, 2, 2);
    const RowList foreign = fill(*other, 1, 0);
    const RowP detached = rows[1]->GetChildRow(1);
    // Of the 6 rows, this takes one away and the removal of rows[1] takes two more, its remaining
    // child included, which leaves 3.
    tree->RemoveRow(detached);
    const RowP gone = rows[1];
    tree->RemoveRow(gone);

    EXPECT_EQ(tree->InsertRow(newRow(), rows[0], rows[0]->GetChildRow(1)), 1);
    // Without a row to stand before, the new row goes to the end. Only rows[0] is left at the top
    // level, so the index is 1.
    EXPECT_EQ(tree->InsertRow(newRow(), nullptr, nullptr), 1);
    // The changes are stored as functions and run in the loop below, so each sees the tree as the
    // refusals before it left it.
    const struct {
        const char* name;
        std::function<int32_t()> change;
    } refused[] = {
        {"row in this tree", [&] { return tree->AppendRow(rows[0]->GetChildRow(0), nullptr); }},
        {"row in another tree", [&] { return tree->AppendRow(foreign[0], rows[0]); }},
        {"parent of another tree", [&] { return tree->AppendRow(newRow(), foreign[0]); }},
        {"parent removed", [&] { return tree->AppendRow(newRow(), gone); }},
        {"child of a removed row", [&] { return tree->AppendRow(gone->GetChildRow(0), nullptr); }},
        {"row under itself", [&] { return tree->AppendRow(gone, gone->GetChildRow(0)); }},
        {"no row", [&] { return tree->AppendRow(nullptr, nullptr); }},
        {"before a row of another parent", [&] { return tree->InsertRow(newRow(), nullptr, rows[0]->GetChildRow(0)); }},
    };
    for (const auto& [name, change] : refused)
        EXPECT_EQ(change(), -1) << name;
    // The 3 rows left plus the 2 inserted; the refused changes added nothing.
    EXPECT_EQ(tree->CountRows(true), 5u);

    // A removed row goes back with its children.
    EXPECT_EQ(tree->AppendRow(gone, rows[0]), 3);
    EXPECT_EQ(tree->CountRows(true), 7u);
    // rows[0] has depth 1, the returned row 2 and its child 3. A tree that does not hold the row
    // answers 0, as the next line shows.
    EXPECT_EQ(tree->GetRowDepth(gone->GetChildRow(0)), 3);
    EXPECT_EQ(other->GetRowDepth(gone), 0);
}

// Positions must be right without a paint having laid out the tree. The same questions are asked
// before the tree has a window and after it was drawn, and the two texts are compared.
TEST(TreeRows, AnswersBeforeTheFirstShowEqualThoseAfter)
{
    boost::intrusive_ptr<UI_MultiColumnTree> tree(new UI_MultiColumnTree(2));
    tree->UI_SetLocalRectF(RectF(0, 0, 230, 100));
    const RowList rows = fill(*tree, 6, 3);
    tree->OpenRow(rows[1]);
    tree->OpenRow(rows[4]);
    tree->SetRowHasCustomChild(rows[1]->GetChildRow(0), true, 30);
    // Closing and opening again has to bring the same positions back, although nothing has been
    // drawn yet.
    tree->CloseRow(rows[4]);
    tree->OpenRow(rows[4]);
    tree->ScrollRowIntoView(rows[4]->GetChildRow(2), false);
    const auto answers = [&] {
        std::ostringstream out;
        for (const RowP& row : tree->GetOpenedRows())
            out << "opened " << tree->GetRowDepth(row) << ' ' << row->GetCellRect(0).top << '\n';
        for (const RowP& row : tree->GetVisibleRows())
            out << "visible " << row->GetCellRect(1).top << ' ' << row->GetCellRect(1).left << '\n';
        for (const float y : {0.f, 50.f, 99.f}) {
            // Declared anew for each height, so a miss cannot show the row or column of an earlier
            // hit.
            RowP row;
            int32_t column = -1;
            out << "cell " << tree->FindCellAtPoint(PointF(150, y), row, column) << ' '
                << (row ? row->GetCellRect(0).top : -1) << ' ' << column << '\n';
        }
        // rows[2] stays closed, so this asks for the rectangle of a row that is not displayed.
        out << "closed " << rows[2]->GetChildRow(0)->GetCellRect(0).width << '\n';
        return out.str();
    };
    const std::string before = answers();
    // Fixed numbers keep two equally wrong texts from passing. Seven rows stand above rows[4]: two
    // top-level rows, three children and two more top-level rows. At 18 each they take 126, and
    // the custom child's 30 makes 156.
    EXPECT_NE(before.find("opened 1 18\nopened 1 156\n"), std::string::npos) << before;
    const auto window = shownWindow(300, 200);
    window->ChildPushBack(tree);
    grab(*window);
    EXPECT_EQ(answers(), before);
}

TEST(TreeDragging, DraggedRowsAreNamedBySerialAndDropTheGoneOnes)
{
    boost::intrusive_ptr<UI_MultiColumnTree> tree(new UI_MultiColumnTree);
    boost::intrusive_ptr<UI_MultiColumnTree> other(new UI_MultiColumnTree);
    const RowList rows = fill(*tree, 4, 0);
    const RowList foreign = fill(*other, 1, 0);
    // The row of the other tree is passed in too, but neither tree is expected to get it back from
    // these bytes.
    std::vector<uint8_t> bytes = tree->MakeRowsDragData({rows[0], rows[2], foreign[0], rows[3]});
    // Removed after the data was made, so the row has to be sorted out when the data is read.
    tree->RemoveRow(rows[2]);
    EXPECT_EQ(tree->GetRowsBeingDragged(bytes), (RowList{rows[0], rows[3]}));
    EXPECT_TRUE(other->GetRowsBeingDragged(bytes).empty());

    // The loop shortens bytes in place, so the full data is kept here to cut from and to restore.
    const std::vector<uint8_t> whole = bytes;
    // Data cut short at any of these lengths must yield no rows at all rather than those that
    // still fit.
    for (const size_t size : {size_t{0}, size_t{3}, size_t{16}, whole.size() - 1}) {
        bytes.assign(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_TRUE(tree->GetRowsBeingDragged(bytes).empty()) << size;
    }
    bytes = whole;
    // A single changed bit here makes the data count as coming from another process, and then no
    // row is named.
    bytes[4] ^= 1;
    EXPECT_TRUE(tree->GetRowsBeingDragged(bytes).empty()) << "another process";
}

TEST(TreeHeader, InsertRemoveAndIdentifiersCarryTheWidths)
{
    boost::intrusive_ptr<UI_MultiColumnTree> tree(new UI_MultiColumnTree);
    boost::intrusive_ptr<UI_MultiColumnTreeHeaderRow> header(new UI_MultiColumnTreeHeaderRow(tree.get()));
    const uint32_t a = header->AppendColumn(u"A");
    const uint32_t b = header->AppendColumn(u"B");
    const uint32_t c = header->AppendColumn(u"C");
    // Identifiers count up from 1, which leaves 0 free to mean that there is no such column.
    EXPECT_EQ((std::vector<uint32_t>{a, b, c}), (std::vector<uint32_t>{1, 2, 3}));
    tree->SetColumnWidth(0, 50);
    tree->SetColumnWidth(1, 60);
    tree->SetColumnWidth(2, 70);
    // Reads the widths from the tree, not the header, to show that the header's changes arrive
    // there.
    const auto widths = [&] {
        std::vector<float> all;
        for (int32_t i = 0; i < tree->GetNumberOfColumns(); ++i)
            all.push_back(tree->GetColumnWidth(i));
        return all;
    };

    const uint32_t x = header->InsertColumn(u"X", 1, 0);
    // The new column starts at 100, and B and C keep their 60 and 70 although their indexes moved
    // up by one.
    EXPECT_EQ(widths(), (std::vector<float>{50, 100, 60, 70}));
    EXPECT_EQ(header->GetIndexOfColumn(x), 1);
    header->RemoveColumn(b);
    EXPECT_EQ(widths(), (std::vector<float>{50, 100, 70}));
    EXPECT_EQ(header->GetIndexOfColumn(b), -1);
    EXPECT_EQ(header->GetColumnAt(2), c);
    EXPECT_EQ(header->GetColumnAt(3), 0u);
    // A position past the end means the end. The identifier is 5 because that of the removed
    // column, 2, is not given out again.
    EXPECT_EQ(header->InsertColumn(u"Y", 99, 0), 5u);
    EXPECT_EQ(widths(), (std::vector<float>{50, 100, 70, 100}));
    // No column has this identifier, so the count stays at A, X, C and Y.
    header->RemoveColumn(42);
    EXPECT_EQ(header->GetCountOfColumns(), 4u);
    EXPECT_EQ(header->GetColumnName(x), u"X");
}

// A count beyond the bound is taken as the bound; a paint draws the cells of the columns in view only.
TEST(TreeColumns, CountsAreBoundedAndOnlyTheColumnsInViewAreDrawn)
{
    const auto window = shownWindow(250, 100);
    boost::intrusive_ptr<UI_MultiColumnTree> tree(new UI_MultiColumnTree);
    tree->UI_SetLocalRectF(RectF(0, 0, 250, 100));
    window->ChildPushBack(tree);
    tree->SetNumberOfColumns(INT32_MAX);
    EXPECT_EQ(tree->GetNumberOfColumns(), TreeColumns::kMostColumns);
    boost::intrusive_ptr<UI_MultiColumnTreeHeaderRow> header(new UI_MultiColumnTreeHeaderRow(tree.get()));
    for (int32_t i = 0; i < TreeColumns::kMostColumns; ++i)
        header->AppendColumn(u"C");
    EXPECT_EQ(header->AppendColumn(u"one too many"), 0u);
    EXPECT_EQ(tree->GetNumberOfColumns(), TreeColumns::kMostColumns);

    fill(*tree, 1, 0);
    std::set<int32_t> drawn;
    tree->SetDrawCellOfRowCallback(std::make_shared<DrawCellOfRowFunction>(
        [&](qelui::vellam::Vellam&, Row*, int32_t column, const RectF&) { drawn.insert(column); }));
    // With columns 100 wide, the 250 pixels of the view cover 100050 to 100300. Column 1000 is cut
    // at the left, and 1002 ends exactly at the right edge, so 1003 stays out.
    tree->GetScrollView()->ScrollTo(PointF(1000 * TreeColumns::kDefaultWidth + 50, 0));
    grab(*window);
    EXPECT_EQ(drawn, (std::set<int32_t>{1000, 1001, 1002}));
    RowP row;
    int32_t column = -1;
    ASSERT_TRUE(tree->FindCellAtPoint(PointF(10, 5), row, column));
    // Points are taken in the view: x 10 is 100060 in the content, inside column 1000.
    EXPECT_EQ(column, 1000);
}

}
}
