// Sorting a tree: every list of siblings in a stable order, all of them or, when a comparison fails, none.
#include "toolkit/qelui/tree/UI_MultiColumnTree.h"

#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/tree/StableOrder.h"
#include "toolkit/qelui/tree/UI_MultiColumnTreeHeaderRow.h"

namespace qelui::controls {

namespace {

// The order of one list by the comparison, or empty when it is the old order.
template <typename Less>
std::vector<size_t> newOrder(size_t count, Less&& less)
{
    // Each entry is the old index of the row that goes to that position: keys c, a, b give {1, 2,
    // 0}.
    std::vector<size_t> order = StableOrder(count, less);
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] != i)
            return order;
    }
    return {};
}

}

std::vector<UI_MultiColumnTree::RowList*> UI_MultiColumnTree::SiblingLists()
{
    // An explicit stack replaces recursion, so a deep tree costs no call depth. The pointers lead
    // into the tree itself and hold only while no row is added or removed.
    std::vector<RowList*> lists;
    std::vector<RowList*> pending{&topRows_};
    while (!pending.empty()) {
        RowList* list = pending.back();
        pending.pop_back();
        // A single row needs no sorting, but its children are still walked below.
        if (list->size() > 1)
            lists.push_back(list);
        for (const RowP& row : *list) {
            if (row->HasChild())
                pending.push_back(row->children_.get());
        }
    }
    return lists;
}

void UI_MultiColumnTree::SortTree()
{
    if (RefuseChange("sort its rows") || !ui::UI_NodeManager::Get()->AreCallbacksEnabled())
        return;
    const int32_t column = header_ ? header_->GetIndexOfColumn(header_->GetSortColumn()) : -1;
    // Copies keep both functions alive even if one of them installs a replacement while it runs.
    const std::shared_ptr<RowSortingFunction> sorting = sorting_;
    const std::shared_ptr<CellSortDataFunction> sortData = sortData_;
    // An empty function counts as none. Sort data also needs a column, so it is out without a
    // header.
    const bool bySortData = !(sorting && *sorting) && sortData && *sortData && column >= 0;
    if (!(sorting && *sorting) && !bySortData)
        return;
    const bool descending = header_ && !header_->IsSortDirectionAscending();
    const HoldWhileCalling held(this);
    // Orders are only collected here. No row moves until every list has been compared, so an
    // exception part way leaves the whole tree as it was.
    std::vector<std::pair<RowList*, std::vector<size_t>>> orders;
    {
        const ChangesLocked locked(*this);
        try {
            for (RowList* list : SiblingLists()) {
                std::vector<size_t> order;
                if (bySortData) {
                    // Keys are fetched once per row, not once per comparison.
                    std::vector<std::u16string> keys;
                    keys.reserve(list->size());
                    for (const RowP& row : *list)
                        keys.push_back(qelcore::utility::ToLowerCase((*sortData)(row.get(), column)));
                    // Descending swaps the operands instead of reversing the result, so rows with
                    // equal keys keep their old order both ways.
                    order = newOrder(list->size(), [&keys, descending](size_t a, size_t b) {
                        return descending ? keys[b] < keys[a] : keys[a] < keys[b];
                    });
                } else {
                    // The header's direction is not applied here.
                    order = newOrder(list->size(), [list, &sorting](size_t a, size_t b) {
                        return (*sorting)((*list)[a].get(), (*list)[b].get());
                    });
                }
                if (!order.empty())
                    orders.emplace_back(list, std::move(order));
            }
        } catch (const std::exception& error) {
            ui::UI_NodeManager::Get()->ReportException(&error);
            return;
        } catch (...) {
            ui::UI_NodeManager::Get()->ReportException(nullptr);
            return;
        }
    }
    // Only row pointers move, and each list is refilled in place, so the collected pointers to
    // deeper lists stay valid.
    for (auto& [list, order] : orders) {
        RowList sorted;
        sorted.reserve(order.size());
        for (const size_t from : order)
            sorted.push_back(std::move((*list)[from]));
        *list = std::move(sorted);
        Renumber(*list, 0);
    }
    if (!orders.empty()) {
        MarkLayoutDirty();
        Redraw();
    }
}

}
