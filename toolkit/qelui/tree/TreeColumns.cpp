// Tree columns: widths, positions, the header's changes and the auto-resizable share.
#include "toolkit/qelui/tree/TreeColumns.h"

#include <algorithm>
#include <cmath>

namespace qelui::controls {

// Relies on lefts_[column] being right already; lefts_[0] is always 0. Widths of 100 and 50 give
// edges 0, 100 and 150. With column equal to the count, only the length of lefts_ is adjusted.
void TreeColumns::SumFrom(size_t column)
{
    lefts_.resize(widths_.size() + 1);
    for (size_t i = column; i < widths_.size(); ++i)
        lefts_[i + 1] = lefts_[i] + widths_[i];
}

// Columns that remain keep their widths and edges, so summing starts at the first new column, or
// at the new end when the count shrinks.
void TreeColumns::SetCount(int32_t count)
{
    const size_t old = widths_.size();
    widths_.resize(static_cast<size_t>(std::clamp(count, 0, kMostColumns)), kDefaultWidth);
    SumFrom(std::min(old, widths_.size()));
}

bool TreeColumns::SetWidth(int32_t column, float width)
{
    if (!IsColumn(column) || !std::isfinite(width))
        return false;
    width = std::max(width, kMinimumWidth);
    float& current = widths_[static_cast<size_t>(column)];
    if (current == width)
        return false;
    current = width;
    SumFrom(static_cast<size_t>(column));
    return true;
}

// Out-of-range columns are clamped: a negative one gives 0, one past the end the total width.
float TreeColumns::Left(int32_t column) const
{
    return lefts_[static_cast<size_t>(std::clamp(column, 0, Count()))];
}

// The check against Left turns away an x below 0, for which the search alone would answer column
// 0.
int32_t TreeColumns::ColumnAt(float x) const
{
    const int32_t column = FirstEndingAfter(x);
    return column < Count() && x >= Left(column) ? column : -1;
}

// Skips the leading 0 and searches the right edges. With widths 100, 0 and 50 these are 100, 100
// and 150, so x = 100 gives column 2 and a column of no width is never hit.
int32_t TreeColumns::FirstEndingAfter(float x) const
{
    // Right edges never fall from one column to the next.
    const auto right = std::upper_bound(lefts_.begin() + 1, lefts_.end(), x);
    return static_cast<int32_t>(right - (lefts_.begin() + 1));
}

// A negative position inserts at the front, one past the end appends.
void TreeColumns::Insert(int32_t position)
{
    if (Count() >= kMostColumns)
        return;
    const size_t at = std::min(static_cast<size_t>(std::max(position, 0)), widths_.size());
    widths_.insert(widths_.begin() + static_cast<std::ptrdiff_t>(at), kDefaultWidth);
    SumFrom(at);
}

void TreeColumns::Remove(int32_t position)
{
    if (!IsColumn(position))
        return;
    widths_.erase(widths_.begin() + position);
    SumFrom(static_cast<size_t>(position));
}

void TreeColumns::Move(int32_t from, int32_t to)
{
    if (!IsColumn(from) || to < -1 || to > Count())
        return;
    const float width = widths_[static_cast<size_t>(from)];
    widths_.erase(widths_.begin() + from);
    // The column is already erased here, so positions after it have moved down by one. Moving
    // column 1 to 3 inserts at 2, while moving column 3 to 1 inserts at 1.
    const int32_t at = to < 0 ? Count() : (to > from ? to - 1 : to);
    widths_.insert(widths_.begin() + at, width);
    SumFrom(static_cast<size_t>(std::min(from, at)));
}

// Listed columns that do not exist are left out before dividing, so a change of 30 over three
// existing ones adds 10 to each. A column stops at kMinimumWidth, and what it could not give up is
// not passed to the others.
void TreeColumns::ShareWidthChange(float change)
{
    std::vector<int32_t> shared;
    for (const uint32_t column : autoResizable_) {
        if (column < widths_.size())
            shared.push_back(static_cast<int32_t>(column));
    }
    if (shared.empty() || !std::isfinite(change) || change == 0)
        return;
    const float share = change / static_cast<float>(shared.size());
    for (const int32_t column : shared)
        SetWidth(column, widths_[static_cast<size_t>(column)] + share);
}

}
