// Tree columns: widths, positions, the header's changes and the auto-resizable share.
#include "toolkit/qelui/tree/TreeColumns.h"

#include <algorithm>
#include <cmath>

namespace qelui::controls {

void TreeColumns::SetCount(int32_t count) { widths_.resize(static_cast<size_t>(std::max(count, 0)), kDefaultWidth); }

bool TreeColumns::SetWidth(int32_t column, float width)
{
    if (!IsColumn(column) || !std::isfinite(width))
        return false;
    width = std::max(width, kMinimumWidth);
    float& current = widths_[static_cast<size_t>(column)];
    if (current == width)
        return false;
    current = width;
    return true;
}

float TreeColumns::Left(int32_t column) const
{
    float left = 0;
    for (int32_t i = 0; i < column && i < Count(); ++i)
        left += widths_[static_cast<size_t>(i)];
    return left;
}

float TreeColumns::TotalWidth() const { return Left(Count()); }

int32_t TreeColumns::ColumnAt(float x) const
{
    float left = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const float right = left + widths_[static_cast<size_t>(i)];
        if (x >= left && x < right)
            return i;
        left = right;
    }
    return -1;
}

void TreeColumns::Insert(int32_t position)
{
    const size_t at = std::min(static_cast<size_t>(std::max(position, 0)), widths_.size());
    widths_.insert(widths_.begin() + static_cast<std::ptrdiff_t>(at), kDefaultWidth);
}

void TreeColumns::Remove(int32_t position)
{
    if (IsColumn(position))
        widths_.erase(widths_.begin() + position);
}

void TreeColumns::Move(int32_t from, int32_t to)
{
    if (!IsColumn(from) || to < -1 || to > Count())
        return;
    const float width = widths_[static_cast<size_t>(from)];
    widths_.erase(widths_.begin() + from);
    const int32_t at = to < 0 ? Count() : (to > from ? to - 1 : to);
    widths_.insert(widths_.begin() + at, width);
}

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
