// Displayed rows: the walk that lists them and the arithmetic of their tops.
#include "toolkit/qelui/tree/DisplayedRows.h"

#include <algorithm>
#include <cmath>

namespace qelui::controls {

// A depth-first walk that puts each row before its children. The stack holds one frame per open
// level, so its size is the depth of the row being listed. The result is a snapshot: rows added,
// removed, opened or closed later appear only after another call.
void DisplayedRows::Rebuild(const UI_MultiColumnTreeRowList& topRows,
                            const std::vector<UI_MultiColumnTreeRow*>& customRows, double rowHeight)
{
    rows_.clear();
    customs_.clear();
    rowHeight_ = rowHeight;
    maxDepth_ = 0;
    struct Frame {
        const UI_MultiColumnTreeRowList* list;
        size_t next;
    };
    std::vector<Frame> stack{{&topRows, 0}};
    while (!stack.empty()) {
        // This reference dies when the push below makes the vector grow. That is why next is
        // advanced before the push and the frame is not touched after it.
        Frame& frame = stack.back();
        if (frame.next == frame.list->size()) {
            stack.pop_back();
            continue;
        }
        UI_MultiColumnTreeRow* row = (*frame.list)[frame.next++].get();
        row->displayIndex_ = static_cast<uint32_t>(rows_.size());
        rows_.push_back(row);
        maxDepth_ = std::max(maxDepth_, stack.size());
        if (row->IsOpenFlag() && row->HasChild())
            stack.push_back({row->children_.get(), 0});
    }
    // Needs the finished walk, since IndexOf looks rows up in rows_. Custom rows below a closed
    // row get -1 and add no height.
    for (const UI_MultiColumnTreeRow* row : customRows) {
        const int64_t index = IndexOf(row);
        if (index >= 0)
            customs_.push_back({static_cast<size_t>(index), row->GetCustomChildHeight(), 0});
    }
    std::sort(customs_.begin(), customs_.end(), [](const Custom& a, const Custom& b) { return a.index < b.index; });
    // Running sums in display order: custom heights of 30 at row 2 and 20 at row 5 get above
    // values of 0 and 30.
    double above = 0;
    for (Custom& custom : customs_) {
        custom.above = above;
        above += custom.height;
    }
}

void DisplayedRows::Clear()
{
    rows_.clear();
    customs_.clear();
    maxDepth_ = 0;
}

// A row that is no longer displayed keeps its old displayIndex_, so the index counts only if that
// place still holds this very row. The row must not be null.
int64_t DisplayedRows::IndexOf(const UI_MultiColumnTreeRow* row) const
{
    const uint32_t index = row->displayIndex_;
    return index < rows_.size() && rows_[index] == row ? static_cast<int64_t>(index) : -1;
}

// Finds the last custom row strictly before the index. A row's own custom child lies below it and
// so does not move its top.
double DisplayedRows::CustomAbove(size_t index) const
{
    const auto after = std::lower_bound(customs_.begin(), customs_.end(), index,
                                        [](const Custom& custom, size_t i) { return custom.index < i; });
    if (after == customs_.begin())
        return 0;
    const Custom& last = *(after - 1);
    return last.above + last.height;
}

// With rows 20 high and a custom child of 30 at row 2, Top(2) is 40 and Top(3) is 90. The index
// may equal Count(), which gives the total height.
double DisplayedRows::Top(size_t index) const
{
    return static_cast<double>(index) * rowHeight_ + (customs_.empty() ? 0 : CustomAbove(index));
}

double DisplayedRows::TotalHeight() const { return Top(rows_.size()); }

int64_t DisplayedRows::IndexAt(double y) const
{
    // Written as negations so that NaN is turned away too. An empty list has a total height of 0
    // and ends here as well.
    if (!(y >= 0) || !(y < TotalHeight()) || !(rowHeight_ > 0))
        return -1;
    if (customs_.empty())
        return std::min(static_cast<int64_t>(std::floor(y / rowHeight_)), static_cast<int64_t>(rows_.size()) - 1);
    // The last row whose top is at or above y.
    size_t low = 0;
    size_t high = rows_.size();
    // Top(low) <= y < Top(high) holds throughout. In the example at Top, y = 85 ends at row 2,
    // whose band runs from 40 to 90.
    while (high - low > 1) {
        const size_t middle = low + (high - low) / 2;
        (Top(middle) <= y ? low : high) = middle;
    }
    return static_cast<int64_t>(low);
}

}
