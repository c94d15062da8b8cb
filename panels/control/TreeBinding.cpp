// Binding a tree object to a control: rows, the installed ordering, and comparisons that read only the object.
#include "panels/control/TreeBinding.h"

#include "panels/control/SortMethodMoves.h"
#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/queries/FriendlyNameTranslatorImpl.h"
#include "telemetry/queries/ListedChildren.h"
#include "telemetry/queries/QueryTrees.h"
#include "telemetry/queries/RunAccess.h"
#include "telemetry/queries/TreeNodeOrder.h"

#include "toolkit/qelui/tree/UI_MultiColumnTreeHeaderRow.h"

#include <memory>
#include <typeinfo>

namespace panels::control {

namespace {

namespace controls = qelui::controls;
using qellua::ui::LuaMultiColumnTreeRow;

}

// Ties one forest to one control at a time: bind fills the control with rows and may install
// callbacks through which the control asks this object to order rows and reports moved columns. A
// comparison goes from rows to node numbers, then to the sort method at the sorted column's
// position, and makes name keys when that method needs them. The callbacks capture this object, so
// they must be taken out of the control before it goes, which is why destruction unbinds.
TreeBinding::~TreeBinding()
{
    unbind();
}

bool TreeBinding::bind(qellua::ui::LuaMultiColumnTree& control, const RowOptions& options, bool installSort)
{
    if (control_ != &control) {
        // Must run while control_ still points to the old control, whose callbacks it replaces.
        removeOrdering();
        control_.reset(&control);
        ++generation_;
    }
    if (installSort)
        installOrdering();
    return appendNodeRows(control, forest_, options);
}

void TreeBinding::unbind()
{
    if (!control_)
        return;
    control_->RemoveAllRows(false);
    removeOrdering();
    control_.reset();
    ++generation_;
}

void TreeBinding::installOrdering()
{
    control_->SetRowSortingFunction(std::make_shared<controls::RowSortingFunction>(
        [this](controls::UI_MultiColumnTreeRow* a, controls::UI_MultiColumnTreeRow* b) {
            // Only 1 means that a goes before b; the -1 of an undecided comparison counts as
            // false.
            return compare(nodeOf(a), nodeOf(b)) == 1;
        }));
    control_->SetColumnMovedCallback(std::make_shared<controls::ColumnMovedFunction>(
        [this](int32_t from, int32_t to) { columnMoved(from, to); }));
    sortInstalled_ = true;
}

void TreeBinding::removeOrdering()
{
    if (!sortInstalled_)
        return;
    // The replacements capture nothing, so the control may keep them after this binding is gone.
    control_->SetRowSortingFunction(std::make_shared<controls::RowSortingFunction>(
        [](controls::UI_MultiColumnTreeRow*, controls::UI_MultiColumnTreeRow*) { return true; }));
    control_->SetColumnMovedCallback(std::make_shared<controls::ColumnMovedFunction>([](int32_t, int32_t) {}));
    sortInstalled_ = false;
}

uint32_t TreeBinding::nodeOf(const controls::UI_MultiColumnTreeRow* row) const
{
    // The exact type is checked because the cast below is unchecked; any other row becomes node 0,
    // which compare leaves undecided.
    if (!row || typeid(*row) != typeid(LuaMultiColumnTreeRow))
        return 0;
    const uint32_t node = static_cast<const LuaMultiColumnTreeRow*>(row)->GetNumericID();
    return telemetry::isListedNode(forest_, node) ? node : 0;
}

int32_t TreeBinding::compare(uint32_t a, uint32_t b)
{
    if (!control_ || a == 0 || b == 0)
        return -1;
    const controls::UI_MultiColumnTreeHeaderRow* header = control_->GetHeaderRow().get();
    if (!header)
        return -1;
    // Descending order swaps the nodes, so compareNodes needs no direction.
    if (!header->IsSortDirectionAscending())
        std::swap(a, b);
    const int32_t position = header->GetIndexOfColumn(header->GetSortColumn());
    // A column may have no sort method, or no column may be found.
    if (position < 0 || size_t(position) >= sortMethods_.size())
        return -1;
    const int32_t method = sortMethods_[size_t(position)];
    if (telemetry::sortsByKeys(method))
        refreshKeys();
    return telemetry::compareNodes(forest_, keys_, method, a, b);
}

void TreeBinding::refreshKeys()
{
    // Keys made without a translator serve until one is available, then are made once more.
    if (keysFinal_ || (keys_.made() && !telemetry::FriendlyNameTranslatorImpl::available()))
        return;
    // The hold lasts to the end of the function, so it covers the reading of the database in make.
    const telemetry::QuietRunHold hold(run_);
    telemetry::TelemetryDataBase* database = telemetry::openDatabaseOf(hold.run(), forest_);
    if (!database) {
        // A closed run never opens again; a hold refused inside a locked call may be had later.
        keysFinal_ = !hold.refused();
        return;
    }
    const std::unique_ptr<telemetry::FriendlyNameTranslatorImpl> translator =
        telemetry::FriendlyNameTranslatorImpl::create();
    keys_.make(forest_, *database, translator.get());
    keysFinal_ = translator != nullptr;
}

void TreeBinding::columnMoved(int32_t from, int32_t to)
{
    if (control_)
        moveSortMethod(sortMethods_, from, to);
}

}
