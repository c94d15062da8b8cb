// Trees in scenes: rows with a name and a text per column, trees that draw and sort by those texts and print what
// they tell, and the lines that read them back.
#include "toolkit/scene/SceneTree.h"

#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/controls/ControlLook.h"
#include "toolkit/qelui/tree/UI_MultiColumnTree.h"
#include "toolkit/qelui/tree/UI_MultiColumnTreeHeaderRow.h"
#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/scene/Scene.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <map>

namespace toolkit::scene {

using namespace qelui::controls;
using qelui::ui::PointF;
using qelui::ui::RectF;
using Words = Scene::Words;

namespace {

// A tree hands back its rows as the base type, so code that needs a name or text casts to this
// class and must cope with rows that are something else.
class SceneRow : public UI_MultiColumnTreeRow {
public:
    SceneRow(std::string id, bool open, std::vector<std::u16string> texts)
        : UI_MultiColumnTreeRow(open), id_(std::move(id)), texts_(std::move(texts))
    {
    }
    const std::string& Id() const { return id_; }
    // A column outside the texts, negative ones included, gives an empty string. A row may
    // therefore have fewer texts than its tree has columns, as the rows made by "gen" do.
    std::u16string Text(int32_t column) const
    {
        return column >= 0 && static_cast<size_t>(column) < texts_.size() ? texts_[static_cast<size_t>(column)] : u"";
    }

private:
    std::string id_;
    std::vector<std::u16string> texts_;
};

// A null row or one that is not a SceneRow prints as "?", because the cast then gives null.
std::string idOf(const UI_MultiColumnTreeRow* row)
{
    const auto* named = dynamic_cast<const SceneRow*>(row);
    return named ? named->Id() : "?";
}

// Whole numbers without decimals, others with two.
std::string number(double value)
{
    char text[64];
    // So 3.0 prints "3" and 2.5 prints "2.50". The limit keeps the short form to 15 digits; larger
    // values, infinities and NaN take the other branch. The test for zero drops the sign of a
    // negative zero, which would otherwise print "-0".
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", value == 0 ? 0.0 : value);
    else
        std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

class SceneTree : public UI_MultiColumnTree {
public:
    // The callbacks set here keep a reference to the stream and some also the tree's this pointer,
    // so the stream must outlive the tree.
    SceneTree(std::ostream& out, std::string id, int32_t columns) : UI_MultiColumnTree(columns), out_(out), id_(std::move(id))
    {
        SetDrawCellOfRowCallback(std::make_shared<DrawCellOfRowFunction>(
            [](qelui::vellam::Vellam& context, UI_MultiColumnTreeRow* row, int32_t column, const RectF& cell) {
                // Rows of another type have no texts, so their cells stay blank.
                if (const auto* named = dynamic_cast<const SceneRow*>(row))
                    DrawCellString(context, cell, named->Text(column), look::TextColor(false, true),
                                   GetCellTextFontSize(), GetCellTextLeftInset(), qelui::ui::GetFontName(0), u"", 0, 2);
            }));
        // Sorting gets the same text that the cell draws, and an empty one for rows of another
        // type.
        SetCellSortDataFunction(std::make_shared<CellSortDataFunction>([](UI_MultiColumnTreeRow* row, int32_t column) {
            const auto* named = dynamic_cast<const SceneRow*>(row);
            return named ? named->Text(column) : std::u16string();
        }));
        // The new state prints as 1 for open and 0 for closed, as streams write a bool by default.
        SetRowOpenStateChangedCallback(std::make_shared<RowOpenStateChangedFunction>(
            [&out](UI_MultiColumnTreeRow* row, bool open) { out << "openstate " << idOf(row) << ' ' << open << '\n'; }));
        SetColumnResizedCallback(std::make_shared<ColumnResizedFunction>([&out, this](int32_t column, float width) {
            out << "resized " << id_ << ' ' << column << ' ' << number(width) << '\n';
        }));
        SetColumnMovedCallback(std::make_shared<ColumnMovedFunction>(
            [&out, this](int32_t from, int32_t to) { out << "moved " << id_ << ' ' << from << ' ' << to << '\n'; }));
        SetRowDoubleClickedCallback(std::make_shared<RowClickFunction>(
            [&out](UI_MultiColumnTreeRow* row, const PointF&, uint8_t, int32_t column) {
                out << "dblclick " << idOf(row) << ' ' << column << '\n';
            }));
    }

    // From now on, prints each row that comes into view.
    void WatchRowsComingIntoView()
    {
        // The capture takes the stream itself by reference and not the tree, since the line names
        // only the row.
        SetRowVisibilityChangedCallback(std::make_shared<RowVisibilityChangedFunction>(
            [&out = out_](UI_MultiColumnTreeRow* row) { out << "inview " << idOf(row) << '\n'; }));
    }

    // Prints the tree's ID followed by the selected rows in the order given; an empty selection
    // leaves just the ID, so clearing a selection still shows as a line.
    void NotifyOfSelectionChanged(const RowList& selected) override
    {
        out_ << "selection " << id_;
        for (const RowP& row : selected)
            out_ << ' ' << idOf(row.get());
        out_ << '\n';
    }

private:
    std::ostream& out_;
    std::string id_;
};

// The rows of a scene by name; names are never used twice.
struct SceneRows {
    // One map serves all the trees of the scene. Removing a row from its tree does not take it out
    // of here, so its name stays taken and "rect" can still look it up.
    std::map<std::string, UI_MultiColumnTreeRowP> rows;

    // Throws instead of returning null, so callers use the result without a check.
    UI_MultiColumnTreeRowP& Find(const std::string& id)
    {
        const auto found = rows.find(id);
        if (found == rows.end())
            throw SceneError("no row " + id);
        return found->second;
    }
    // A null parent makes a top-level row. The name is checked before the row is built, and a new
    // row enters the map last.
    void Add(UI_MultiColumnTree& tree, const std::string& id, const UI_MultiColumnTreeRowP& parent, bool open,
             std::vector<std::u16string> texts)
    {
        if (rows.count(id))
            throw SceneError("the row id " + id + " is taken");
        const UI_MultiColumnTreeRowP row(new SceneRow(id, open, std::move(texts)));
        // A negative result means that the tree did not take the row. Throwing here, before the
        // map is written, leaves the name free for another try.
        if (tree.AppendRow(row, parent) < 0)
            throw SceneError("the tree refused the row " + id);
        rows[id] = row;
    }
};

// NaN fails the first test and infinities the second. The limit of 1e9 keeps the cast within
// int32_t. A float holds every integer up to 16777216 exactly, which covers the largest count that
// "gen" accepts.
int32_t integer(const std::string& word)
{
    const float value = Scene::Number(word);
    if (value != std::floor(value) || std::fabs(value) > 1e9f)
        throw SceneError("not an integer: " + word);
    return static_cast<int32_t>(value);
}

// The counts include the command word itself, so a line such as "rows T" has two words.
void expectWords(const Words& words, size_t least, size_t most, const char* usage)
{
    if (words.size() < least || words.size() > most)
        throw SceneError(std::string("usage: ") + usage);
}

// Accepts any multi-column tree, not just a SceneTree; a command that needs more has to cast
// again, as "inview" does.
UI_MultiColumnTree& treeOf(const Scene& scene, const std::string& id)
{
    auto* tree = dynamic_cast<UI_MultiColumnTree*>(&scene.Node(id));
    if (!tree)
        throw SceneError(id + " is no tree");
    return *tree;
}

// Reads four words from the index at on, so the caller must have checked the count first: with at
// = 3 these are words 3 to 6.
RectF frameOf(const Words& words, size_t at)
{
    return RectF(Scene::Number(words[at]), Scene::Number(words[at + 1]), Scene::Number(words[at + 2]),
                 Scene::Number(words[at + 3]));
}

void makeTree(Scene& s, const Words& w)
{
    expectWords(w, 8, 9, "tree ID PARENT L T W H COLS [multi]");
    // A ninth word can only be "multi". Once this has passed, the word count alone tells whether
    // multiple selection is wanted.
    if (w.size() == 9 && w[8] != "multi")
        throw SceneError("usage: tree ID PARENT L T W H COLS [multi]");
    const int32_t columns = integer(w[7]);
    // Checked before the parent is looked up and the tree built, so a bad count leaves the scene
    // as it was.
    if (columns < 1 || columns > 1000)
        throw SceneError("a tree has 1 to 1000 columns");
    qelui::ui::UI_Node& parent = s.Parent(w[2]);
    const boost::intrusive_ptr<SceneTree> tree(new SceneTree(s.Out(), w[1], columns));
    tree->SetSupportMultipleSelections(w.size() == 9);
    tree->SetAllowOpeningAndClosingAllRowsAtOnceViaOptionKey(true);
    tree->UI_SetNodeID(w[1]);
    tree->UI_SetLocalRectF(frameOf(w, 3));
    // The tree is registered by name before it joins its parent. The local pointer holds it until
    // then, and would drop it if registering threw.
    s.AddNode(w[1], tree.get());
    parent.ChildPushBack(tree);
}

// Beside its tree, in the tree's parent.
void makeHeader(Scene& s, const Words& w)
{
    expectWords(w, 8, 1000, "header ID TREE L T W H NAME...");
    UI_MultiColumnTree& tree = treeOf(s, w[2]);
    // The header becomes a sibling of its tree, so the tree must already hang in a parent; this is
    // checked before a header is built for it.
    if (!tree.UI_GetParentNode())
        throw SceneError("the tree " + w[2] + " has no parent");
    const boost::intrusive_ptr<UI_MultiColumnTreeHeaderRow> header(new UI_MultiColumnTreeHeaderRow(&tree));
    // Column names start at word 7, after the frame in words 3 to 6. The minimum of eight words
    // thus means at least one column.
    for (size_t i = 7; i < w.size(); ++i)
        header->AppendColumn(qelcore::utility::UTF8to16(w[i]));
    header->UI_SetNodeID(w[1]);
    header->UI_SetLocalRectF(frameOf(w, 3));
    // The ID is copied into the callback because the words of the line may be gone when a change
    // comes; the stream is kept by pointer and must outlive the header.
    header->NotifyWhenChanged([out = &s.Out(), id = w[1]](const MessageT&) { *out << "changed " << id << '\n'; });
    s.AddNode(w[1], header.get());
    tree.UI_GetParentNode()->ChildPushBack(header);
}

// Names g1..gN breadth first: fan-out rows at the top, then fan-out children for each row in turn, all closed.
void generateRows(SceneRows& rows, UI_MultiColumnTree& tree, int32_t count, int32_t fanOut)
{
    // The queue holds the rows still waiting for children, and its null start stands for the top
    // level. With count 5 and fanOut 2, g1 and g2 go to the top, g3 and g4 under g1, and g5 under
    // g2. fanOut must be at least 1: each pass then queues a row for the one it takes, so the
    // queue never runs dry before count is reached. A count of 0 makes nothing.
    std::deque<UI_MultiColumnTreeRowP> parents{nullptr};
    for (int32_t made = 0; made < count;) {
        const UI_MultiColumnTreeRowP parent = parents.front();
        parents.pop_front();
        for (int32_t i = 0; i < fanOut && made < count; ++i) {
            const std::string id = "g" + std::to_string(++made);
            // Only the first column gets a text. Names start at g1 on each call, so a second "gen"
            // that makes rows in the same scene fails on a taken name, even for another tree.
            rows.Add(tree, id, parent, false, {qelcore::utility::UTF8to16(id)});
            parents.push_back(rows.rows[id]);
        }
    }
}

// The displayed rows, parents before children, as "row RID DEPTH TOP".
void printRows(std::ostream& out, const UI_MultiColumnTree& tree)
{
    // The top of each row is read from its cell in column 0, so there must be such a column.
    if (tree.GetNumberOfColumns() < 1)
        throw SceneError("the tree has no columns");
    // A stack filled in reverse puts the first row at the back, where it is taken first. With top
    // rows a and b, and a open with children c and d, the stack goes from b, a to b, d, c, and the
    // rows print as a, c, d, b.
    std::vector<UI_MultiColumnTreeRowP> pending(tree.GetTopLevelRows().rbegin(), tree.GetTopLevelRows().rend());
    while (!pending.empty()) {
        const UI_MultiColumnTreeRowP row = pending.back();
        pending.pop_back();
        out << "row " << idOf(row.get()) << ' ' << tree.GetRowDepth(row) << ' ' << number(row->GetCellRect(0).top)
            << '\n';
        // The children of a closed row are not displayed, so its whole subtree is passed over.
        if (tree.IsRowOpen(row))
            pending.insert(pending.end(), row->GetChildRows().rbegin(), row->GetChildRows().rend());
    }
}

}

void AddTreeCommands(Scene& scene)
{
    // The commands that look rows up by name share this one map, so a row added by "row" or "gen"
    // is found by "open", "remove" or "rect".
    const auto rows = std::make_shared<SceneRows>();
    scene.Keep(rows);
    scene.AddCommand("tree", makeTree);
    scene.AddCommand("header", makeHeader);
    // Five words are enough: a row may come without any text. A parent of "-" gives a top-level
    // row; any other name must already be in the map, so parents are written before their
    // children.
    scene.AddCommand("row", [rows](Scene& s, const Words& w) {
        expectWords(w, 5, 1000, "row TREE RID PARENT|- open|closed TEXT...");
        if (w[4] != "open" && w[4] != "closed")
            throw SceneError("a row is open or closed: " + w[4]);
        std::vector<std::u16string> texts;
        for (size_t i = 5; i < w.size(); ++i)
            texts.push_back(qelcore::utility::UTF8to16(w[i]));
        rows->Add(treeOf(s, w[1]), w[2], w[3] == "-" ? nullptr : rows->Find(w[3]), w[4] == "open", std::move(texts));
    });
    scene.AddCommand("gen", [rows](Scene& s, const Words& w) {
        expectWords(w, 4, 4, "gen TREE N FANOUT");
        const int32_t count = integer(w[2]);
        const int32_t fanOut = integer(w[3]);
        // Checked before any row is made; generateRows relies on a fan-out of at least 1.
        if (count < 0 || count > 10000000 || fanOut < 1)
            throw SceneError("gen makes 0 to 10000000 rows, at least one per parent");
        generateRows(*rows, treeOf(s, w[1]), count, fanOut);
    });
    // The three names share one body, which reads w[0], the name actually typed, to choose what to
    // do.
    for (const char* name : {"open", "close", "remove"}) {
        scene.AddCommand(name, [rows](Scene&, const Words& w) {
            expectWords(w, 2, 2, "open|close|remove RID");
            const UI_MultiColumnTreeRowP row = rows->Find(w[1]);
            // The row knows its own tree, so the line needs no tree ID. A row that has left its
            // tree is still in the map, which is why a null tree is tested for.
            UI_MultiColumnTree* tree = row->GetTree();
            if (!tree)
                throw SceneError("the row " + w[1] + " is in no tree");
            if (w[0] == "open")
                tree->OpenRow(row);
            else if (w[0] == "close")
                tree->CloseRow(row);
            else
                tree->RemoveRow(row, true, true);
        });
    }
    scene.AddCommand("sort", [](Scene& s, const Words& w) {
        expectWords(w, 4, 4, "sort TREE COL asc|desc");
        if (w[3] != "asc" && w[3] != "desc")
            throw SceneError("the direction is asc or desc: " + w[3]);
        UI_MultiColumnTree& tree = treeOf(s, w[1]);
        const boost::intrusive_ptr<UI_MultiColumnTreeHeaderRow> header = tree.GetHeaderRow();
        // The header keeps the sort column and direction, so a tree without one cannot be sorted
        // by this line. Zero from GetColumnAt means that there is no column at that index.
        if (!header || header->GetColumnAt(integer(w[2])) == 0)
            throw SceneError("the tree " + w[1] + " has no header column " + w[2]);
        // The header wants the column's own identifier, not its index, hence the lookup through
        // GetColumnAt.
        header->SetSortColumn(header->GetColumnAt(integer(w[2])));
        header->SetSortDirection(w[3] == "asc");
        tree.SortTree();
    });
    scene.AddCommand("scroll", [](Scene& s, const Words& w) {
        expectWords(w, 3, 3, "scroll TREE Y");
        UI_ScrollView& view = *treeOf(s, w[1]).GetScrollView();
        // The current x is passed back, so only the vertical position changes.
        view.ScrollTo(PointF(view.GetScrollPosition().x, Scene::Number(w[2])));
    });
    scene.AddCommand("inview", [](Scene& s, const Words& w) {
        expectWords(w, 2, 2, "inview TREE");
        // Only a SceneTree can print its rows as they come into view, so the general lookup is
        // narrowed here.
        auto* tree = dynamic_cast<SceneTree*>(&treeOf(s, w[1]));
        if (!tree)
            throw SceneError(w[1] + " is no scene tree");
        tree->WatchRowsComingIntoView();
    });
    scene.AddCommand("rows", [](Scene& s, const Words& w) {
        expectWords(w, 2, 2, "rows TREE");
        printRows(s.Out(), treeOf(s, w[1]));
    });
    scene.AddCommand("cell", [](Scene& s, const Words& w) {
        expectWords(w, 4, 4, "cell TREE X Y");
        // FindCellAtPoint fills in the row and column; they are printed only if it reports a hit.
        UI_MultiColumnTreeRowP row;
        int32_t column = -1;
        if (treeOf(s, w[1]).FindCellAtPoint(PointF(Scene::Number(w[2]), Scene::Number(w[3])), row, column))
            s.Out() << "cell " << idOf(row.get()) << ' ' << column << '\n';
        else
            s.Out() << "cell none\n";
    });
    // Row names are unique across the scene, so the row alone is enough and no tree has to be
    // named.
    scene.AddCommand("rect", [rows](Scene& s, const Words& w) {
        expectWords(w, 3, 3, "rect RID COL");
        const RectF rect = rows->Find(w[1])->GetCellRect(integer(w[2]));
        s.Out() << "rect " << w[1] << ' ' << w[2] << ' ' << number(rect.left) << ' ' << number(rect.top) << ' '
                << number(rect.width) << ' ' << number(rect.height) << '\n';
    });
    // Reads the selection on demand, while NotifyOfSelectionChanged prints it on a change. With
    // nothing selected the line is the bare word.
    scene.AddCommand("selected", [](Scene& s, const Words& w) {
        expectWords(w, 2, 2, "selected TREE");
        s.Out() << "selected";
        for (const UI_MultiColumnTreeRowP& row : treeOf(s, w[1]).GetSelectedRows())
            s.Out() << ' ' << idOf(row.get());
        s.Out() << '\n';
    });
}

}
