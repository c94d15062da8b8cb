// 1,000,000 tree rows (ten per parent and ten at the top, breadth first) in the multi-column tree beside a QTreeView
// over a QAbstractItemModel of the same rows: building, opening every row with the next paint, scrolling to the
// middle with one screen repainted, and the heap bytes per row (all of malloc, which Qt's containers use as well).
#include "bench/support/QtScenes.h"
#include "toolkit/qelui/controls/ControlLook.h"
#include "toolkit/qelui/tree/UI_MultiColumnTree.h"
#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelui/ui/Theme.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>

#include <malloc.h>

#include <string>
#include <vector>

namespace {

using namespace qelui::controls;
using qelui::ui::PointF;
using qelui::ui::RectF;

// Builds one numbered tree in two toolkits and times building, opening and scrolling it. The row
// number alone defines the shape: parentOf and firstChildOf turn it into the parent and the first
// child. NodeTree makes an object for every row, while RowModel works out each answer on request
// and stores no rows. NodeTree and WidgetTree have the same Show, OpenAll and ScrollTo, so one set
// of benchmark templates drives both, in that order. registerTree adds the benchmarks during
// static initialisation.
constexpr uint32_t kRows = 1000000;
constexpr uint32_t kFanOut = 10;
constexpr int kColumns = 3;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

int64_t mallocBytes()
{
    // uordblks counts the bytes in use in the ordinary heap and hblkhd those in blocks mapped on
    // their own. Large arrays usually land in the second, so leaving it out would miss them.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

// Breadth first, the parent of row i (-1 at the top) and the first of its children.
int64_t parentOf(uint32_t row) { return row < kFanOut ? -1 : int64_t{(row - kFanOut) / kFanOut}; }
// The inverse of parentOf: row 1 has its first child at 10 + 10 = 20, and rows 20 to 29 all give
// (row - 10) / 10 = 1. The result may lie past the last row, so callers compare it with kRows.
uint64_t firstChildOf(uint32_t row) { return kFanOut + uint64_t{row} * kFanOut; }

// The text of a cell: the row's name, its depth and its number of children.
std::u16string cellText(uint32_t row, int32_t column, int32_t depth, size_t children)
{
    // Row 24 shows "g25" in the first column. The text is plain ASCII, so copying it character by
    // character gives valid UTF-16.
    const std::string text = column == 0 ? "g" + std::to_string(row + 1)
                                         : std::to_string(column == 1 ? static_cast<size_t>(depth) : children);
    return std::u16string(text.begin(), text.end());
}

class NumberedRow : public UI_MultiColumnTreeRow {
public:
    explicit NumberedRow(uint32_t number) : number_(number) {}
    uint32_t Number() const { return number_; }

private:
    uint32_t number_;
};

struct NodeTree {
    static constexpr const char* kName = "NodeTree";
    boost::intrusive_ptr<qelui::ui::OS_Window> window{new qelui::ui::OS_Window};
    boost::intrusive_ptr<UI_MultiColumnTree> tree{new UI_MultiColumnTree(kColumns)};

    NodeTree()
    {
        window->UI_SetLocalRectF(RectF(0, 0, kWidth, kHeight));
        tree->UI_SetLocalRectF(RectF(0, 0, kWidth, kHeight));
        window->ChildPushBack(tree);
        // The callback keeps this, so a NodeTree must stay at its address for as long as the tree
        // can draw. The benchmarks hold it behind a unique_ptr or as a local, and never move it.
        tree->SetDrawCellOfRowCallback(std::make_shared<DrawCellOfRowFunction>(
            [this](qelui::vellam::Vellam& context, UI_MultiColumnTreeRow* row, int32_t column, const RectF& cell) {
                // The unchecked cast holds because the constructor appends nothing but NumberedRow
                // objects.
                const auto* numbered = static_cast<const NumberedRow*>(row);
                UI_MultiColumnTree::DrawCellString(
                    context, cell, cellText(numbered->Number(), column, tree->GetRowDepth(row), row->CountChildRows()),
                    look::TextColor(false, true), UI_MultiColumnTree::GetCellTextFontSize(),
                    UI_MultiColumnTree::GetCellTextLeftInset(), qelui::ui::GetFontName(0), u"", 0, 2);
            }));
        // Needed only to find parents by number. The vector is gone when the constructor returns,
        // so its own array is not in the heap figure that Build takes afterwards.
        std::vector<UI_MultiColumnTreeRowP> rows;
        rows.reserve(kRows);
        for (uint32_t i = 0; i < kRows; ++i) {
            rows.emplace_back(new NumberedRow(i));
            const int64_t parent = parentOf(i);
            // A parent's number is always lower than its child's, so the parent is already in rows
            // and in the tree when it is looked up.
            tree->AppendRow(rows.back(), parent < 0 ? nullptr : rows[static_cast<size_t>(parent)], false);
        }
    }
    QWidget& widget() const { return *static_cast<QWidget*>(window->GetPlatformWindow()); }
    void Show()
    {
        window->UI_Show(true);
        bench::PaintWindow(widget());
    }
    void OpenAll()
    {
        // Names just the top-level rows; the rows further down are left to OpenRow.
        for (const UI_MultiColumnTreeRowP& row : UI_MultiColumnTree::RowList(tree->GetTopLevelRows()))
            tree->OpenRow(row, true);
        bench::PaintWindow(widget());
    }
    void ScrollTo(double fraction, int screens)
    {
        UI_ScrollView& view = *tree->GetScrollView();
        const float y = static_cast<float>(view.GetContentRectF().height * fraction) + static_cast<float>(screens * kHeight);
        view.ScrollTo(PointF(0, y));
        bench::PaintWindow(widget());
    }
};

// The rows as the model keeps them: breadth first, so that each parent's children follow one another.
class RowModel : public QAbstractItemModel {
public:
    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        // A negative row wraps to a huge number here, but the check below rejects it before the
        // number is used.
        const uint64_t number = parent.isValid() ? firstChildOf(numberOf(parent)) + static_cast<uint64_t>(row)
                                                 : static_cast<uint64_t>(row);
        if (row < 0 || column < 0 || column >= kColumns || number >= kRows)
            return {};
        // The row number travels in the index's internal id, which is how the other methods learn
        // the row without any lookup.
        return createIndex(row, column, static_cast<quintptr>(number));
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        const int64_t parentRow = child.isValid() ? parentOf(numberOf(child)) : -1;
        if (parentRow < 0)
            return {};
        const auto number = static_cast<uint32_t>(parentRow);
        const int64_t grandParent = parentOf(number);
        // The parent's position among its siblings is its distance from the first of them. For row
        // 123 the parent is 11, whose own parent is 0 with first child 10, so the parent's index
        // has row 1.
        const uint64_t first = grandParent < 0 ? 0 : firstChildOf(static_cast<uint32_t>(grandParent));
        return createIndex(static_cast<int>(number - first), 0, static_cast<quintptr>(number));
    }
    int rowCount(const QModelIndex& parent) const override
    {
        // By Qt's convention only the first column has children.
        if (parent.column() > 0)
            return 0;
        if (!parent.isValid())
            return static_cast<int>(kFanOut);
        const uint64_t first = firstChildOf(numberOf(parent));
        // Row 99,998 is the last with children, 999,990 to 999,999. For row 99,999 the first child
        // would be 1,000,000, past the end, so it has none.
        return first >= kRows ? 0 : static_cast<int>(std::min<uint64_t>(kFanOut, kRows - first));
    }
    int columnCount(const QModelIndex&) const override { return kColumns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const uint32_t number = numberOf(index);
        int32_t depth = 1;
        // Climbs to the top and counts the steps, so a top-level row has depth 1. Row 123 goes
        // through 11 and 0 and gets 3.
        for (int64_t up = parentOf(number); up >= 0; up = parentOf(static_cast<uint32_t>(up)))
            ++depth;
        // rowCount answers 0 for any column but the first, so the index is moved there before its
        // children are counted.
        const std::u16string text = cellText(number, index.column(), depth,
                                             static_cast<size_t>(rowCount(index.siblingAtColumn(0))));
        return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    }

private:
    static uint32_t numberOf(const QModelIndex& index) { return static_cast<uint32_t>(index.internalId()); }
};

struct WidgetTree {
    static constexpr const char* kName = "QTreeView";
    // Declared before the view so that it is destroyed after it; the view points to the model
    // without owning it.
    RowModel model;
    QTreeView view;

    WidgetTree()
    {
        view.resize(kWidth, kHeight);
        // Lets the view take one row's height for all of them and not measure each row.
        view.setUniformRowHeights(true);
        view.setIndentation(16);
        view.header()->setDefaultSectionSize(100);
        view.setHeaderHidden(true);
        view.setModel(&model);
    }
    void Show()
    {
        view.show();
        bench::PaintWindow(view);
    }
    void OpenAll()
    {
        view.expandAll();
        bench::PaintWindow(view);
    }
    void ScrollTo(double fraction, int screens)
    {
        // Asks for the bar on each call, and its maximum is read after the rows were opened, since
        // opening changes the range.
        QScrollBar& bar = *view.verticalScrollBar();
        // The bar counts rows, a screen at a time.
        bar.setValue(static_cast<int>(bar.maximum() * fraction) + screens * bar.pageStep());
        bench::PaintWindow(view);
    }
};

template <typename Tree>
void Build(benchmark::State& state)
{
    bench::EnsureApplication();
    for (auto _ : state) {
        const int64_t before = mallocBytes();
        auto tree = std::make_unique<Tree>();
        // Each round overwrites the counter, so the last one is reported.
        state.counters["heap_bytes_per_row"] = static_cast<double>(mallocBytes() - before) / kRows;
        bench::Discard(tree, state);
    }
}

template <typename Tree>
void OpenAllAndPaint(benchmark::State& state)
{
    bench::EnsureApplication();
    for (auto _ : state) {
        state.PauseTiming();
        // Taken before the tree is made, so the figure covers building, showing and opening
        // together, while the timer covers only the opening and its paint.
        const int64_t before = mallocBytes();
        auto tree = std::make_unique<Tree>();
        tree->Show();
        state.ResumeTiming();
        tree->OpenAll();
        state.counters["heap_bytes_per_row"] = static_cast<double>(mallocBytes() - before) / kRows;
        bench::Discard(tree, state);
    }
}

// Every round scrolls to the middle or one screen below it, and repaints.
template <typename Tree>
void ScrollToMiddleAndRepaint(benchmark::State& state)
{
    bench::EnsureApplication();
    Tree tree;
    tree.Show();
    tree.OpenAll();
    int screens = 0;
    // The exclusive or makes screens go 1, 0, 1, so each round lands somewhere other than the last
    // and has a new screen to paint.
    for (auto _ : state)
        tree.ScrollTo(0.5, screens ^= 1);
}

template <typename Tree>
bool registerTree()
{
    const auto add = [](const std::string& what, void (*run)(benchmark::State&), int rounds) {
        // The type's kName goes into the benchmark name, as in "Build<QTreeView>". The number of
        // rounds is fixed and not left to the library to choose.
        benchmark::RegisterBenchmark((what + "<" + Tree::kName + ">").c_str(), run)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(rounds);
    };
    add("Build", &Build<Tree>, 2);
    add("OpenAllAndPaint", &OpenAllAndPaint<Tree>, 2);
    add("ScrollToMiddleAndRepaint", &ScrollToMiddleAndRepaint<Tree>, 20);
    return true;
}

// registerTree returns true in every case, so the second call always follows the first.
const bool registered = registerTree<NodeTree>() && registerTree<WidgetTree>();

}
