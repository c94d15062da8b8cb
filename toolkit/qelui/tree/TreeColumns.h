// The columns of a tree: their widths side by side from x = 0, the auto-resizable ones, and the hierarchy column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qelui::controls {

class TreeColumns {
public:
    static constexpr float kDefaultWidth = 100;
    // No column is narrower.
    static constexpr float kMinimumWidth = 0;
    // No tree has more columns: a larger count is taken as this one, and inserting beyond it does nothing.
    static constexpr int32_t kMostColumns = 4096;

    explicit TreeColumns(int32_t count) { SetCount(count); }

    int32_t Count() const { return static_cast<int32_t>(widths_.size()); }
    // New columns are kDefaultWidth wide.
    void SetCount(int32_t count);
    bool IsColumn(int32_t column) const { return column >= 0 && column < Count(); }
    // 0 for no column.
    float Width(int32_t column) const { return IsColumn(column) ? widths_[static_cast<size_t>(column)] : 0; }
    // False when nothing changed (no such column, not a number, the same width).
    bool SetWidth(int32_t column, float width);
    // The left edge of the column; past the last one, the total width.
    float Left(int32_t column) const;
    float TotalWidth() const { return lefts_.back(); }
    // The column holding x, or -1.
    int32_t ColumnAt(float x) const;
    // The first column whose right edge lies beyond x (Count() when none does).
    int32_t FirstEndingAfter(float x) const;

    // Column changes made in the header; the positions are those of the header.
    void Insert(int32_t position);
    void Remove(int32_t position);
    // To is the insertion position in the old order, -1 for the end.
    void Move(int32_t from, int32_t to);

    void SetAutoResizable(const std::vector<uint32_t>& columns) { autoResizable_ = columns; }
    // The auto-resizable columns share a change of the width the tree shows.
    void ShareWidthChange(float change);

    void SetHierarchyColumn(int32_t column) { hierarchy_ = column; }
    int32_t HierarchyColumn() const { return hierarchy_; }

private:
    // The left edges from the column on, after a change of its width or of the columns after it.
    void SumFrom(size_t column);

    std::vector<float> widths_;
    // Left edges, one more than the columns: the last is the total width.
    std::vector<float> lefts_{0};
    std::vector<uint32_t> autoResizable_;
    int32_t hierarchy_ = 0;
};

}
