// The scriptable tree: binding its operations, installing the toolkit callbacks they need, and its colours.
#include "qellua/ui/LuaMultiColumnTree.h"

#include "qellua/ui/DrawnStrings.h"

#include "toolkit/qelui/vellam/Vellam.h"

#include <functional>
#include <memory>

namespace qellua::ui {

namespace {

namespace controls = qelui::controls;
using Row = controls::UI_MultiColumnTreeRow;

// Lets scripts supply the behaviour of a multi-column tree by binding functions to operation
// names. The first binding of a known name installs the matching toolkit callback, and later ones
// only replace the function in the map that the callback goes through. The colours work apart from
// this: the background is a stored colour with a flag that DrawBackground consults, and the
// selection colour is served by a callback that reads a member.
template <typename Function, typename Callable>
std::shared_ptr<Function> MakeFunction(Callable&& callable)
{
    return std::make_shared<Function>(std::forward<Callable>(callable));
}

}

LuaMultiColumnTree::LuaMultiColumnTree() : LuaQelNode(1, 18.0f) {}

LuaMultiColumnTree::~LuaMultiColumnTree() = default;

void LuaMultiColumnTree::UI_Draw(qelui::vellam::Vellam& context)
{
    // A named local whose lifetime covers the base class's whole draw; an unnamed temporary would
    // be gone at the end of its own statement.
    const drawn::PaintingNode painting(*this);
    LuaQelNode::UI_Draw(context);
}

bool LuaMultiColumnTree::BindOperation(lua_State* L, const std::string& name, int32_t reference)
{
    // Once installed, a callback keeps calling through the map.
    if (!FindBinding(name))
        InstallCallback(name);
    // Must come after the check: stored first, the new function would be found by FindBinding and
    // the toolkit callback would never be installed.
    return LuaBindableNode::BindOperation(L, name, reference);
}

// Picks the toolkit setter that belongs to the name. A name that matches no branch installs
// nothing and is no error, as BindOperation still stores its function for FindBinding.
void LuaMultiColumnTree::InstallCallback(const std::string& name)
{
    // The tree owns its callbacks and holds itself while it calls them.
    using namespace std::placeholders;
    if (name == "mctDrawCell")
        SetDrawCellOfRowCallback(MakeFunction<controls::DrawCellOfRowFunction>(
            [this](qelui::vellam::Vellam& context, Row* row, int32_t column, const controls::RectF& cell) {
                DrawCell(context, row, column, cell);
            }));
    else if (name == "mctRowVisibilityChanged")
        SetRowVisibilityChangedCallback(MakeFunction<controls::RowVisibilityChangedFunction>(
            [this](Row* row) { TellRow("mctRowVisibilityChanged", row); }));
    else if (name == "mctRowDisclosureChanged")
        SetRowDisclosureChangedCallback(MakeFunction<controls::RowDisclosureChangedFunction>(
            [this](Row* row, bool open) { TellRowFlag("mctRowDisclosureChanged", row, open); }));
    else if (name == "mctRowOpenStateChanged")
        SetRowOpenStateChangedCallback(MakeFunction<controls::RowOpenStateChangedFunction>(
            [this](Row* row, bool open) { TellRowFlag("mctRowOpenStateChanged", row, open); }));
    else if (name == "mctSelectedRowsBeingDragged")
        SetSelectedRowsBeingDraggedCallback(MakeFunction<controls::SelectedRowsBeingDraggedFunction>(
            std::bind(&LuaMultiColumnTree::SelectedRowsBeingDragged, this, _1)));
    else if (name == "mctDropSupport")
        SetDropSupportCallback(MakeFunction<controls::DropSupportFunction>(
            std::bind(&LuaMultiColumnTree::DropSupport, this, _1, _2)));
    else if (name == "mctRowSingleClickDown" || name == "mctRowSingleClickUp" || name == "mctRowDoubleClick") {
        // One callable serves the three click operations. It carries its own copy of the name,
        // because the parameter is a reference that need not outlive this call, while clicks
        // arrive later.
        const std::shared_ptr<controls::RowClickFunction> click = MakeFunction<controls::RowClickFunction>(
            [this, operation = name](Row* row, const controls::PointF& point, uint8_t modifiers, int32_t column) {
                TellClick(operation.c_str(), row, point, modifiers, column);
            });
        // Only the setter of the bound operation receives the callable: mctRowDoubleClick, for
        // example, fails both tests and ends in the last branch.
        if (name == "mctRowSingleClickDown")
            SetRowSingleClickDownCallback(click);
        else if (name == "mctRowSingleClickUp")
            SetRowSingleClickUpCallback(click);
        else
            SetRowDoubleClickedCallback(click);
    } else if (name == "mctRowSortingFunction")
        SetRowSortingFunction(MakeFunction<controls::RowSortingFunction>(
            std::bind(&LuaMultiColumnTree::SortsBefore, this, _1, _2)));
    else if (name == "mctCellSortDataFunction")
        SetCellSortDataFunction(MakeFunction<controls::CellSortDataFunction>(
            std::bind(&LuaMultiColumnTree::CellSortData, this, _1, _2)));
    else if (name == "mctColumnResized")
        SetColumnResizedCallback(MakeFunction<controls::ColumnResizedFunction>(
            std::bind(&LuaMultiColumnTree::ColumnResized, this, _1, _2)));
}

void LuaMultiColumnTree::SetCustomBackgroundColor(const qelui::vellam::ColorRGBA& colour)
{
    customBackground_ = colour;
    // A separate flag tells whether a colour is set, so no colour value is reserved to mean none
    // and a fully transparent one can be chosen too.
    hasCustomBackground_ = true;
    UI_Invalidate();
}

void LuaMultiColumnTree::ClearCustomBackgroundColor()
{
    // The stored colour stays as it was, but DrawBackground does not read it while the flag is
    // off.
    hasCustomBackground_ = false;
    UI_Invalidate();
}

void LuaMultiColumnTree::SetCustomSelectionColor(uint32_t colour)
{
    customSelectionColour_ = colour;
    // The callback captures the tree and reads the member when it is called, so it returns the
    // colour stored last, not the one current when it was made.
    SetRowSelectionColorCallback(
        MakeFunction<controls::RowSelectionColorFunction>([this] { return customSelectionColour_; }));
}

void LuaMultiColumnTree::ClearCustomSelectionColor()
{
    // Takes the callback away altogether; the member keeps its last colour, which nothing asks for
    // until a new one is set.
    SetRowSelectionColorCallback(nullptr);
}

void LuaMultiColumnTree::DrawBackground(qelui::vellam::Vellam& context)
{
    const controls::RectF bounds = UI_GetLocalRectF(false);
    // Without a custom colour the base class does all the drawing. The qualified name is needed,
    // since a plain call would enter this override again.
    if (!hasCustomBackground_)
        return UI_MultiColumnTree::DrawBackground(context);
    // Asked even when a custom colour is set: a true answer ends the drawing here, so the fill
    // below cannot cover what was drawn in its place.
    if (DoRequestDrawTreeBackground(context, bounds))
        return;
    qelui::vellam::SupplierInterface* supplier = context.GetSupplier();
    qelui::vellam::SurfaceInterface* surface = context.GetSurface();
    // Without a supplier or a surface nothing is painted, and the base class's background does not
    // step in.
    if (!supplier || !surface)
        return;
    // Brush and path are made anew for each draw, so a changed colour shows at the next one with
    // nothing cached to update.
    const qelui::vellam::BrushP brush = supplier->NewBrush(customBackground_);
    const qelui::vellam::PathP path = supplier->NewPath();
    path->AddRect(bounds);
    surface->FillPath(*path, *brush, true);
}

}
