// The header row of a multi-column tree: named columns (identifiers count from 1 and are never used twice), the sort
// column and direction, and the user's title clicks (sort), divider drags (resize) and title drags (move). The
// tree's columns follow the header's.
#pragma once

#include "toolkit/qelui/controls/ControlDrag.h"
#include "toolkit/qelui/controls/UI_ControlView.h"
#include "toolkit/qelui/controls/UI_TextControlBase.h"

#include <string>
#include <vector>

namespace qelui::controls {

class UI_MultiColumnTree;

class UI_MultiColumnTreeHeaderRow : public UI_InteractiveControlView, public UI_TextControlBase, public DragTarget {
public:
    // The tree's header from now on: the tree takes the header's columns (none at first).
    explicit UI_MultiColumnTreeHeaderRow(UI_MultiColumnTree* tree);
    ~UI_MultiColumnTreeHeaderRow() override;

    // Null once the tree is gone or has another header.
    UI_MultiColumnTree* GetTree() const { return tree_; }

    // The new column's identifier; 0 when the header has the most columns a tree takes. The flags are kept for
    // callers; they change nothing.
    uint32_t AppendColumn(const std::u16string& name, uint32_t flags = 0);
    // Inserts at the position; a position outside the columns appends.
    uint32_t InsertColumn(const std::u16string& name, int32_t position, uint32_t flags = 0);
    void RemoveColumn(uint32_t id);
    // -1 for an unknown identifier.
    int32_t GetIndexOfColumn(uint32_t id) const;
    // 0 outside the columns.
    uint32_t GetColumnAt(int32_t position) const;
    void SetColumnName(uint32_t id, const std::u16string& name);
    // Empty for an unknown identifier.
    std::u16string GetColumnName(uint32_t id) const;
    // 0 for none; an unknown identifier is ignored. Setting sorts nothing: a title click does.
    void SetSortColumn(uint32_t id);
    uint32_t GetSortColumn() const { return sortColumn_; }
    void SetSortDirection(bool ascending);
    bool IsSortDirectionAscending() const { return ascending_; }
    void ShowSortIndicator(bool show);
    uint32_t GetCountOfColumns() const { return static_cast<uint32_t>(columns_.size()); }
    void SetAllowUserColumnMove(bool allow) { allowMove_ = allow; }
    // Titles drawn flat in the theme's colours of the ids (fill, dividing lines) instead of the style's sections;
    // 0 and 0 go back to the style.
    void SetThemedSections(int32_t fillColour, int32_t lineColour);
    // The title of the column at the position, in the header's coordinates, above the tree's column.
    qelcore::geom::RectF GetColumnRect(int32_t position) const;

    qelcore::geom::RectF GetLabelTextRect() const override { return UI_GetLocalRectF(); }
    void UI_Draw(vellam::Vellam& context) override;
    bool UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event) override;
    bool UI_DoCursor(const ui::PointF& point, uint8_t modifiers) override;
    void DragMoved(const ui::MouseEvent& event) override;
    void DragReleased(const ui::MouseEvent& event) override;
    void DragCancelled() override;

protected:
    void TextChanged() override { UI_Invalidate(); }

private:
    friend class UI_MultiColumnTree;
    struct Column {
        uint32_t id;
        std::u16string name;
    };
    enum class Drag { None, Resize, Title };

    void ForgetTree() { tree_ = nullptr; }
    // The column whose right edge is within reach of x, or -1.
    int32_t DividerAt(float x) const;
    int32_t TitleAt(float x) const;
    // Where a title dropped at x goes in the old order: the titles whose middles lie left of x; -1 after the last.
    int32_t InsertionAt(float x) const;
    // Sets or flips the sort, sorts the tree and tells the change.
    void ClickTitle(int32_t position);
    void MoveColumn(int32_t from, int32_t to);
    void DrawTitle(vellam::Vellam& context, int32_t position, bool enabled) const;
    void DrawSection(vellam::Vellam& context, const qelcore::geom::RectF& rect, bool enabled, bool pressed) const;

    UI_MultiColumnTree* tree_;
    std::vector<Column> columns_;
    uint32_t lastId_ = 0;
    uint32_t sortColumn_ = 0;
    bool ascending_ = true;
    bool indicator_ = true;
    bool allowMove_ = true;
    Drag drag_ = Drag::None;
    int32_t dragColumn_ = -1;
    float dragStart_ = 0;
    float dragStartWidth_ = 0;
    float dragAt_ = 0;
    bool moving_ = false;
    int32_t sectionFill_ = 0;
    int32_t sectionLine_ = 0;
};

}
