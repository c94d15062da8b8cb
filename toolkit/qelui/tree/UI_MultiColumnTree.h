// The multi-column tree: rows of cells in a scroll view, each row that has children with a triangle that opens it.
// Rows are not nodes: the tree lists the displayed rows when first asked after a change, and draws and hits only
// the rows in view, so that it stays fast with a million rows.
#pragma once

#include "toolkit/qelui/controls/UI_ScrollView.h"
#include "toolkit/qelui/tree/DisplayedRows.h"
#include "toolkit/qelui/tree/TreeCallbacks.h"
#include "toolkit/qelui/tree/TreeColumns.h"

#include <memory>
#include <string>
#include <vector>

namespace qelui::controls {

class UI_MultiColumnTreeHeaderRow;
class TreeContentView;

class UI_MultiColumnTree : public ui::UI_SubView {
public:
    using RowP = UI_MultiColumnTreeRowP;
    using RowList = UI_MultiColumnTreeRowList;

    static constexpr float kDefaultIndent = 16;

    // While one lives, opening and closing rows redraws nothing; its end lays the tree out and redraws it once.
    class ScDeferLayoutForOpenAndCloseRow {
    public:
        explicit ScDeferLayoutForOpenAndCloseRow(UI_MultiColumnTree* tree);
        ~ScDeferLayoutForOpenAndCloseRow();
        ScDeferLayoutForOpenAndCloseRow(const ScDeferLayoutForOpenAndCloseRow&) = delete;
        ScDeferLayoutForOpenAndCloseRow& operator=(const ScDeferLayoutForOpenAndCloseRow&) = delete;

    private:
        boost::intrusive_ptr<UI_MultiColumnTree> tree_;
    };

    explicit UI_MultiColumnTree(int32_t columns = 1, float rowHeight = 18);
    ~UI_MultiColumnTree() override;

    // Makes the scroll view again with the flags (UI_ScrollView::Flags); rows, columns and selection stay.
    virtual void Init(uint32_t flags);
    // Laid out for the rows first, so that its content and scroll position are those of the rows now.
    UI_ScrollView* GetScrollView() const;
    boost::intrusive_ptr<UI_MultiColumnTreeHeaderRow> GetHeaderRow() const;

    // Rows. A change asked for while the tree draws or sorts is refused and logged.
    // Appends the row, with its children, under the parent (at the top without one). The row's index among its
    // siblings, or -1: the row is in a tree or has a parent, or the parent is not in this tree.
    int32_t AppendRow(const RowP& row, const RowP& parent, bool redraw = true);
    // Inserts the row before a child of the parent (last without one); -1 as for AppendRow, or for another sibling.
    int32_t InsertRow(const RowP& row, const RowP& parent, const RowP& before, bool redraw = true,
                      bool scrollIntoView = false);
    // Removes the row with its children; with notify a changed selection is told.
    void RemoveRow(const RowP& row, bool redraw = true, bool notify = false);
    virtual void RemoveAllRows(bool notify);
    // The tree lays itself out when asked: these redraw, and the insert scrolls to the row when asked.
    void LayoutAfterAppendRow(const RowP& row);
    void LayoutAfterInsertRow(const RowP& row, bool scrollIntoView);
    void LayoutAfterRemoveRow();
    // The top-level rows, or with the flag every row.
    size_t CountRows(bool all) const;
    // The top-level row, or null.
    RowP GetRow(int64_t index) const;
    const RowList& GetTopLevelRows() const { return topRows_; }
    // 1 for a top-level row; 0 for a row of no tree or another tree.
    int32_t GetRowDepth(const RowP& row) const;
    // A custom child is a view below the row, as wide as the tree's content, of the height given.
    void SetRowHasCustomChild(const RowP& row, bool has, float height);
    // The displayed rows whose flag is open, in order.
    RowList GetOpenedRows() const;
    // The displayed rows in view, in order.
    RowList GetVisibleRows() const;

    // Selection. Without multiple selection a row replaces the selected one. Notify tells NotifyOfSelectionChanged
    // after the change, when there was one.
    void SetSupportMultipleSelections(bool multiple);
    bool GetSupportMultipleSelections() const { return multiple_; }
    void SelectRow(const RowP& row, bool replace, bool notify, bool redraw = true);
    void SelectRows(const RowList& rows, bool replace, bool notify, bool redraw = true);
    void DeselectAllRows(bool notify);
    // Every displayed row (with multiple selection).
    void SelectAllRows(bool notify);
    // In the order they were selected.
    RowList GetSelectedRows() const;
    // In the tree's order.
    RowList GetSelectedRowsSortByRowIndex() const;
    void SetRowSelectionColorCallback(const std::shared_ptr<RowSelectionColorFunction>& function);
    // The selection changed; the base does nothing.
    virtual void NotifyOfSelectionChanged(const RowList& selected);
    // A right click on a row's cell, at the tree's point; true when a menu was shown. The base shows none.
    virtual bool NotifyOfRowContextMenu(const RowP& row, const PointF& point, ui::UI_Node* node, int32_t column);

    // Opening and closing; with allBelow the rows below follow.
    bool IsRowOpen(const RowP& row) const;
    // Displayed, and at least partly in view.
    bool IsRowVisible(const RowP& row) const;
    void OpenRow(const RowP& row, bool allBelow = false);
    void CloseRow(const RowP& row, bool allBelow = false);
    void OpenAllTopLevelRows();
    void CloseAllTopLevelRows();
    // Alt with a click on a triangle or an arrow key then opens or closes every row below.
    void SetAllowOpeningAndClosingAllRowsAtOnceViaOptionKey(bool allow) { openAllViaAlt_ = allow; }

    // Columns and geometry. Columns count from 0; a header row, when there is one, decides them.
    void SetNumberOfColumns(int32_t count);
    int32_t GetNumberOfColumns() const { return columns_.Count(); }
    void SetRowHeight(float height);
    float GetRowHeight() const { return rowHeight_; }
    void SetColumnWidth(int32_t column, float width);
    // 0 for no column.
    float GetColumnWidth(int32_t column) const { return columns_.Width(column); }
    // These columns share the changes of the tree's width.
    void SetAutoResizableColumns(const std::vector<uint32_t>& columns) { columns_.SetAutoResizable(columns); }
    // The column that shows the hierarchy: the indent, and the triangle in the indent cell of the row's depth.
    void SetDrawSpinnerBeforeColumn(int32_t column);
    int32_t GetDrawSpinnerBeforeColumn() const { return columns_.HierarchyColumn(); }
    // The width the indent and triangle of the deepest displayed row take.
    float GetOpenedRowsFirstColumnMinWidth() const;
    void SetDefaultHierarchyIndent(float indent);
    float GetDefaultHierarchyIndent() const { return indent_; }
    // The point is the tree's; false outside the rows' cells.
    bool FindCellAtPoint(const PointF& point, RowP& row, int32_t& column) const;
    // Scrolls the displayed row into view: to the top with the flag, else only as far as it takes.
    void ScrollRowIntoView(const RowP& row, bool toTop, int32_t flags = 0);

    // Look.
    virtual void SetWantsKeyboardFocus(bool wants) { UI_SetWantsKeyboardFocus(wants); }
    void SetIndicateFocus(bool indicate);
    void SetShowBorder(bool show);
    void SetDrawGridLines(bool horizontal, bool vertical);
    void SetGridLineColors(const vellam::ColorRGBA& horizontal, const vellam::ColorRGBA& vertical);
    // Without children allowed the tree draws no indent and no triangles.
    void SetAllowChildren(bool allow);
    virtual void DrawBackground(vellam::Vellam& context);
    // Whether something drew the background on request; nothing does in this toolkit.
    bool DoRequestDrawTreeBackground(vellam::Vellam& context, const RectF& rect);
    static float GetCellTextFontSize();
    static float GetCellTextLeftInset();
    // Draws the text in the cell, vertically centred, from the left inset, aligned (vellam::TextAlignment) and
    // truncated (vellam::TextTruncation) in the rest; a second text goes to the cell's right end.
    static void DrawCellString(vellam::Vellam& context, const RectF& rect, const std::u16string& text,
                               const vellam::ColorRGBA& colour, float fontSize, float leftInset,
                               const std::u16string& fontName, const std::u16string& second, int32_t alignment,
                               int32_t truncation);

    // What the tree tells and asks; a new function replaces the old, null removes it.
    void SetDrawCellOfRowCallback(const std::shared_ptr<DrawCellOfRowFunction>& function);
    void SetRowVisibilityChangedCallback(const std::shared_ptr<RowVisibilityChangedFunction>& function);
    void SetRowDisclosureChangedCallback(const std::shared_ptr<RowDisclosureChangedFunction>& function);
    void SetRowOpenStateChangedCallback(const std::shared_ptr<RowOpenStateChangedFunction>& function);
    void SetSelectedRowsBeingDraggedCallback(const std::shared_ptr<SelectedRowsBeingDraggedFunction>& function);
    void SetDropSupportCallback(const std::shared_ptr<DropSupportFunction>& function);
    void SetRowSingleClickDownCallback(const std::shared_ptr<RowClickFunction>& function);
    void SetRowSingleClickUpCallback(const std::shared_ptr<RowClickFunction>& function);
    void SetRowDoubleClickedCallback(const std::shared_ptr<RowClickFunction>& function);
    void SetColumnResizedCallback(const std::shared_ptr<ColumnResizedFunction>& function);
    void SetColumnMovedCallback(const std::shared_ptr<ColumnMovedFunction>& function);

    // Dragging rows: a drag of selected rows first asks the dragged-rows function, which answers true when it
    // dragged them; otherwise the tree drags them itself, when a data type for them is set.
    void SetAllowRowDragging(bool allow) { allowDragging_ = allow; }
    void SetRowsDraggedDataType(const std::u16string& type) { draggedType_ = type; }
    const std::u16string& GetRowsDraggedDataType() const { return draggedType_; }
    // The bytes that stand for the rows in a drag: this process's id and the rows' serials, never addresses.
    std::vector<uint8_t> MakeRowsDragData(const RowList& rows) const;
    // The rows of this tree that the bytes name; rows gone, of other trees or of another process are left out.
    virtual RowList GetRowsBeingDragged(const std::vector<uint8_t>& bytes) const;
    // Drops over rows go to the drop-support function.
    void SetAllowDropOverRows(bool allow);
    // Marks the row under a drag, and with feedback shown draws it marked.
    void SetSupportDragOverRow(bool support) { dragOverRows_ = support; }
    void ShowDragFeedback(bool show) { dragFeedback_ = show; }

    // Sorting, per list of siblings and stable: an installed sorting function alone decides; without one the cell
    // sort data of the header's sort column does, compared without regard to case, reversed when descending.
    void SetRowSortingFunction(const std::shared_ptr<RowSortingFunction>& function);
    void SetCellSortDataFunction(const std::shared_ptr<CellSortDataFunction>& function);
    void SortTree();

    void UI_Draw(vellam::Vellam& context) override;
    bool UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event) override;
    bool UI_DoKeyboardEvent(ui::UI_Node* target, const ui::KeyboardEvent& event) override;
    void UI_SizeChanged(const RectF& bounds) override;
    void UI_LayoutChildren(const PointF& oldSize, const PointF& newSize) override {}

private:
    friend class UI_MultiColumnTreeRow;
    friend class UI_MultiColumnTreeHeaderRow;
    friend class TreeContentView;
    using Row = UI_MultiColumnTreeRow;

    // Refuses row changes while it lives: callbacks that run during a draw or a sort may not change the rows.
    class ChangesLocked {
    public:
        explicit ChangesLocked(const UI_MultiColumnTree& tree) : tree_(tree) { ++tree_.changesLocked_; }
        ~ChangesLocked() { --tree_.changesLocked_; }
        ChangesLocked(const ChangesLocked&) = delete;
        ChangesLocked& operator=(const ChangesLocked&) = delete;

    private:
        const UI_MultiColumnTree& tree_;
    };

    // Layout: the displayed rows, the content's size, the custom children's places.
    void MakeScrollView(uint32_t flags);
    void Place();
    void EnsureLayout() const;
    void UpdateContentRect() const;
    void PlaceCustomChildren() const;
    void MarkLayoutDirty() { layoutDirty_ = true; }
    // Rows went away: the displayed list may hold them no longer.
    void ForgetDisplayedRows();
    void ContentSizeChanged();
    void Redraw();
    void RedrawHeader() const;
    int32_t DepthOf(const Row* row) const;
    qelcore::geom::RectF CellRectOf(const Row* row, int32_t column) const;
    // The cell of the row displayed at the index.
    RectF CellRectAt(const Row* row, size_t index, int32_t column) const;
    // The triangle of a displayed row, in content coordinates; empty without one.
    RectF TriangleRect(const Row* row, size_t index) const;
    bool ShowsTriangle(const Row* row) const;

    // Rows.
    bool RefuseChange(const char* what) const;
    int32_t AddRow(const RowP& row, const RowP& parent, const RowP& before, bool redraw);
    // Gives the row and its descendants to the tree; the number of rows.
    size_t AdoptSubtree(Row* row);
    // Takes the row and its descendants out of the tree; true when selected rows went.
    bool ReleaseSubtree(Row* row);
    void Unlink(Row* row);
    // Tells the rows from the position on where they stand among their siblings.
    static void Renumber(RowList& siblings, size_t from);
    void RemoveChildRowsOf(Row* row);
    void RowLookChanged(const Row* row);
    void CustomChildMade(Row* row);
    void ForgetCustomRow(Row* row);

    // Every list of two or more siblings.
    std::vector<RowList*> SiblingLists();

    // Opening and closing.
    void SetOpen(const RowP& row, bool open, bool allBelow, bool byUser);

    // Selection.
    void ApplySelection(const std::vector<Row*>& wanted, bool notify, bool redraw);
    void ClickSelect(const RowP& row, uint8_t modifiers);
    void MoveSelectionTo(const RowP& row);
    // Selects the displayed rows from the anchor to the row, which becomes the cursor.
    void ExtendSelectionTo(const RowP& row);
    // Tells the visibility function of each row that came into view since the last time.
    void TellRowsComingIntoView();

    // Input.
    bool DoMouseDown(const ui::MouseEvent& event);
    // Whether the point of the tree is on the displayed row's triangle.
    bool OnTriangle(const Row* row, const PointF& point) const;
    bool DoKey(const ui::KeyboardEvent& event);
    // The index of the displayed row a moving key takes the cursor to from the index (-1 for none).
    int64_t KeyTarget(const ui::KeyboardEvent& event, int64_t current) const;
    void StartRowDrag(const ui::MouseEvent& event);
    int32_t DoDrop(int32_t phase, const datatransfer::OSReceiveData* data, const PointF& point, int32_t allowed);

    // Painting, in content coordinates.
    void PaintRows(vellam::Vellam& context);
    void PaintRow(vellam::Vellam& context, size_t index, const RectF& viewed);
    vellam::ColorRGBA SelectionColour() const;

    // Header.
    void AttachHeader(UI_MultiColumnTreeHeaderRow* header);
    void HeaderColumnInserted(int32_t position);
    void HeaderColumnRemoved(int32_t position);
    void HeaderColumnMoved(int32_t from, int32_t to);
    void ColumnResizedByUser(int32_t column, float width);
    // The left of the column in the tree's content, as a point of the node given.
    float ColumnLeftIn(const ui::UI_Node& node, int32_t column) const;

    boost::intrusive_ptr<TreeContentView> content_;
    boost::intrusive_ptr<UI_ScrollView> scroll_;
    boost::intrusive_ptr<UI_MultiColumnTreeHeaderRow> header_;
    RowList topRows_;
    size_t totalRows_ = 0;
    mutable DisplayedRows displayed_;
    mutable bool layoutDirty_ = true;
    std::vector<Row*> customRows_;
    TreeColumns columns_;
    float rowHeight_;
    float indent_ = kDefaultIndent;

    std::vector<Row*> selection_;
    // Where ranges start, and the end of a range that Shift with a key moves (the anchor when none).
    Row* anchor_ = nullptr;
    Row* cursor_ = nullptr;
    // The rows in view when they were last told, held so that a new row cannot pass for one of them.
    RowList toldVisible_;
    RowP pressed_;
    PointF pressPoint_;
    int32_t pressColumn_ = -1;
    bool selectOnRelease_ = false;
    RowP dragOver_;

    std::shared_ptr<DrawCellOfRowFunction> drawCell_;
    std::shared_ptr<RowVisibilityChangedFunction> visibilityChanged_;
    std::shared_ptr<RowDisclosureChangedFunction> disclosureChanged_;
    std::shared_ptr<RowOpenStateChangedFunction> openStateChanged_;
    std::shared_ptr<SelectedRowsBeingDraggedFunction> rowsDragged_;
    std::shared_ptr<DropSupportFunction> dropSupport_;
    std::shared_ptr<RowClickFunction> clickDown_;
    std::shared_ptr<RowClickFunction> clickUp_;
    std::shared_ptr<RowClickFunction> doubleClick_;
    std::shared_ptr<RowSortingFunction> sorting_;
    std::shared_ptr<CellSortDataFunction> sortData_;
    std::shared_ptr<ColumnResizedFunction> columnResized_;
    std::shared_ptr<ColumnMovedFunction> columnMoved_;
    std::shared_ptr<RowSelectionColorFunction> selectionColour_;
    // Gone with the tree: functions given to parts that may outlive it hold it weakly.
    std::shared_ptr<char> life_;

    std::u16string draggedType_;
    vellam::ColorRGBA gridColours_[2] = {{0.85f, 0.85f, 0.85f, 1}, {0.85f, 0.85f, 0.85f, 1}};
    mutable int32_t changesLocked_ = 0;
    int32_t deferDepth_ = 0;
    bool multiple_ = false;
    bool openAllViaAlt_ = false;
    bool allowChildren_ = true;
    bool indicateFocus_ = true;
    bool showBorder_ = false;
    bool gridHorizontal_ = false;
    bool gridVertical_ = false;
    bool allowDragging_ = false;
    bool dragOverRows_ = false;
    bool dragFeedback_ = false;
};

}
