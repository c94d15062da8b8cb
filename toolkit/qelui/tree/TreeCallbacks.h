// What a multi-column tree tells and asks its owner: the function types, the drop data, and the way they are called.
#pragma once

#include "toolkit/qelui/tree/UI_MultiColumnTreeRow.h"
#include "toolkit/qelui/ui/Events.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <functional>
#include <memory>
#include <string>

namespace qelui::datatransfer {
class OSReceiveData;
}
namespace qelui::vellam {
class Vellam;
}

namespace qelui::controls {

using qelcore::geom::PointF;
using qelcore::geom::RectF;

enum DropAction : int32_t {
    kDropAction_DragEnter = 0,
    kDropAction_DragOver = 1,
    kDropAction_DragLeave = 2,
    kDropAction_Drop = 3,
};

// A drag over the tree, as the drop-support function sees it; it may clear dropValid and set the effect.
struct DropSupportData {
    PointF point;
    const datatransfer::OSReceiveData* receiveData = nullptr;
    int32_t* dropEffect = nullptr;
    // The row under the point, or null.
    UI_MultiColumnTreeRow* row = nullptr;
    // The effects the drag offers (datatransfer::DropEffect bits).
    int32_t allowedEffects = 0;
    bool dropValid = true;
};

// The cell rectangle is in the tree's content coordinates, where the context draws.
using DrawCellOfRowFunction =
    std::function<void(vellam::Vellam& context, UI_MultiColumnTreeRow* row, int32_t column, const RectF& cell)>;
using RowVisibilityChangedFunction = std::function<void(UI_MultiColumnTreeRow* row)>;
// Called when the user opens or closes a row with its triangle or a key.
using RowDisclosureChangedFunction = std::function<void(UI_MultiColumnTreeRow* row, bool open)>;
// Called whenever a row's open state changes.
using RowOpenStateChangedFunction = std::function<void(UI_MultiColumnTreeRow* row, bool open)>;
// True when it dragged the rows itself.
using SelectedRowsBeingDraggedFunction = std::function<bool(const ui::MouseEvent& event)>;
using DropSupportFunction = std::function<bool(DropAction action, DropSupportData* data)>;
// The point is the tree's.
using RowClickFunction =
    std::function<void(UI_MultiColumnTreeRow* row, const PointF& point, uint8_t modifiers, int32_t column)>;
// Whether a comes before b.
using RowSortingFunction = std::function<bool(UI_MultiColumnTreeRow* a, UI_MultiColumnTreeRow* b)>;
using CellSortDataFunction = std::function<std::u16string(UI_MultiColumnTreeRow* row, int32_t column)>;
// A column the user resized, and its new width.
using ColumnResizedFunction = std::function<void(int32_t column, float width)>;
// A column the user moved: to is its insertion position in the old order, -1 for the end.
using ColumnMovedFunction = std::function<void(int32_t from, int32_t to)>;
// A theme colour (ui::ThemeColor) for selected rows.
using RowSelectionColorFunction = std::function<uint32_t()>;

// Asks the function, when there is one and callbacks are on; otherwise gives the fallback.
template <typename Function, typename Result, typename... Arguments>
Result AskTreeFunction(const std::shared_ptr<Function>& installed, Result fallback, Arguments&&... arguments)
{
    const std::shared_ptr<Function> function = installed;
    if (!function || !*function || !ui::UI_NodeManager::Get()->AreCallbacksEnabled())
        return fallback;
    return (*function)(std::forward<Arguments>(arguments)...);
}

// Calls the function, when there is one and callbacks are on.
template <typename Function, typename... Arguments>
void CallTreeFunction(const std::shared_ptr<Function>& installed, Arguments&&... arguments)
{
    const std::shared_ptr<Function> function = installed;
    if (function && *function && ui::UI_NodeManager::Get()->AreCallbacksEnabled())
        (*function)(std::forward<Arguments>(arguments)...);
}

}
