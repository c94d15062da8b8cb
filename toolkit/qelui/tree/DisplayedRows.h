// The rows a tree displays, in order: the top-level rows and, below each open row, its children. A row's top is its
// index times the row height plus the heights of the custom children of the rows above it.
#pragma once

#include "toolkit/qelui/tree/UI_MultiColumnTreeRow.h"

#include <vector>

namespace qelui::controls {

class DisplayedRows {
public:
    // Walks the rows without recursion; each displayed row learns its index.
    void Rebuild(const UI_MultiColumnTreeRowList& topRows, const std::vector<UI_MultiColumnTreeRow*>& customRows,
                 double rowHeight);
    // Forgets the rows, which may be going away.
    void Clear();

    size_t Count() const { return rows_.size(); }
    UI_MultiColumnTreeRow* At(size_t index) const { return rows_[index]; }
    // -1 when the row is not displayed.
    int64_t IndexOf(const UI_MultiColumnTreeRow* row) const;
    double Top(size_t index) const;
    // The row's own height, without its custom child.
    double RowHeight() const { return rowHeight_; }
    double TotalHeight() const;
    // The row whose band (the row and its custom child) holds y, or -1.
    int64_t IndexAt(double y) const;
    // The depth of the deepest displayed row (top-level rows are at depth 1).
    size_t MaxDepth() const { return maxDepth_; }

private:
    // A displayed row with a custom child: its index, and the custom heights of it and the ones before it.
    struct Custom {
        size_t index;
        double height;
        double above;
    };

    double CustomAbove(size_t index) const;

    std::vector<UI_MultiColumnTreeRow*> rows_;
    std::vector<Custom> customs_;
    double rowHeight_ = 0;
    size_t maxDepth_ = 0;
};

}
