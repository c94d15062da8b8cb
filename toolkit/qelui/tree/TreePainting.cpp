// Painting a tree: the background, then only the rows in view (their backgrounds, grid lines, triangles and cells,
// which the draw-cell function fills), and the text of a cell.
#include "toolkit/qelui/tree/UI_MultiColumnTree.h"

#include "toolkit/qelui/controls/ControlLook.h"
#include "toolkit/qelui/tree/RowExtras.h"
#include "toolkit/qelui/tree/TreeContentView.h"
#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/vellam/Vellam.h"

#include <algorithm>
#include <cmath>

namespace qelui::controls {

namespace {

constexpr float kTriangleSize = 10;
constexpr float kCellTextLeftInset = 4;
constexpr float kCellTextRightInset = 2;
constexpr float kSecondTextGap = 6;

RectF centredSquare(const RectF& rect, float side)
{
    // The side shrinks to fit the rectangle, and flooring keeps the corner on whole units: a side
    // of 10 in a rectangle 16 by 19 at 0, 0 gives left 3 and top 4.
    side = std::min({side, rect.width, rect.height});
    return RectF(std::floor(rect.left + (rect.width - side) / 2), std::floor(rect.top + (rect.height - side) / 2), side,
                 side);
}

}

TreeContentView::~TreeContentView() = default;

void TreeContentView::UI_Draw(vellam::Vellam& context)
{
    // The rows go first, so that whatever the base class draws lies over them.
    if (tree_)
        tree_->PaintRows(context);
    ui::UI_SubView::UI_Draw(context);
}

void UI_MultiColumnTree::UI_Draw(vellam::Vellam& context)
{
    // The background comes before the base class draws, the border and the focus frame after it,
    // so that neither frame is covered.
    DrawBackground(context);
    ui::UI_SubView::UI_Draw(context);
    const RectF bounds = UI_GetLocalRectF();
    look::State state;
    state.enabled = UI_IsEnabledInTree();
    if (showBorder_)
        look::Frame(context, bounds, state);
    if (indicateFocus_ && UI_HasKeyboardFocus())
        look::FocusFrame(context, bounds);
}

void UI_MultiColumnTree::DrawBackground(vellam::Vellam& context)
{
    const RectF bounds = UI_GetLocalRectF();
    // An override that returns true has drawn the background itself; the default returns false and
    // leaves it to the look.
    if (!DoRequestDrawTreeBackground(context, bounds))
        look::Base(context, bounds);
}

bool UI_MultiColumnTree::DoRequestDrawTreeBackground(vellam::Vellam&, const RectF&) { return false; }

void UI_MultiColumnTree::PaintRows(vellam::Vellam& context)
{
    // Must come before the lock and the loop, which rely on the displayed rows and their tops
    // being up to date.
    EnsureLayout();
    if (!context.GetSurface() || displayed_.Count() == 0)
        return;
    const HoldWhileCalling held(this);
    // The draw-cell function runs inside the loop. While this lock lasts, RefuseChange turns away
    // adding, removing, opening and closing rows, so the indexes used here stay valid.
    const ChangesLocked locked(*this);
    const RectF viewed = scroll_->GetViewedContentRectF();
    // IndexAt may give a negative index, which becomes 0. With plain rows 20 high and a view from
    // 50 to 100, rows 2, 3 and 4 are painted; row 5 starts at 100, just out of view.
    for (size_t i = static_cast<size_t>(std::max<int64_t>(displayed_.IndexAt(viewed.top), 0));
         i < displayed_.Count() && displayed_.Top(i) < viewed.Bottom(); ++i)
        PaintRow(context, i, viewed);
}

void UI_MultiColumnTree::PaintRow(vellam::Vellam& context, size_t index, const RectF& viewed)
{
    vellam::SurfaceInterface& surface = *context.GetSurface();
    Row* row = displayed_.At(index);
    const RowP held = row;
    const float top = static_cast<float>(displayed_.Top(index));
    // The band spans the view, not the columns, so a selected row is filled to the view's edge
    // however far it is scrolled sideways.
    const RectF band(viewed.left, top, viewed.width, rowHeight_);
    look::State state;
    state.enabled = UI_IsEnabledInTree();
    // Selection wins over the row's own background colour, which is not painted while the row is
    // selected.
    if (row->Has(Row::kSelected)) {
        if (selectionColour_)
            surface.FillRect(band, SelectionColour());
        else
            look::ItemBackground(context, band, true, false, state);
    } else if (const std::optional<vellam::ColorRGBA> background = row->GetBackgroundColor()) {
        surface.FillRect(band, *background);
    }
    if (gridHorizontal_)
        surface.FillRect(RectF(band.left, top + rowHeight_ - 1, band.width, 1), gridColours_[0]);
    const RectF triangle = TriangleRect(row, index);
    if (!triangle.IsEmpty())
        look::Disclosure(context, centredSquare(triangle, kTriangleSize), row->IsOpenFlag(), state);
    // Only the columns in view.
    for (int32_t column = columns_.FirstEndingAfter(viewed.left);
         column < columns_.Count() && columns_.Left(column) < viewed.Right(); ++column) {
        // The left edge of the next column is this one's right edge. For the last column this asks
        // for the edge at index Count(), so Left must accept that index.
        const float right = columns_.Left(column + 1);
        if (gridVertical_)
            surface.FillRect(RectF(right - 1, top, 1, rowHeight_), gridColours_[1]);
        const RectF cell = CellRectAt(row, index, column);
        if (drawCell_ && cell.width > 0) {
            // A failing function leaves the paint of the whole content view, whose dispatch restores the state.
            const int32_t depth = surface.GetStateStackDepth();
            surface.PushStateStack();
            surface.ClipRect(cell);
            CallTreeFunction(drawCell_, context, row, column, cell);
            // Also undoes states the function pushed and left behind. From a depth of 3, the push
            // above makes 4; if the function leaves 6, three pops bring it back to 3, and the next
            // cell is not clipped by this one.
            while (surface.GetStateStackDepth() > depth)
                surface.PopStateStack();
        }
    }
    // Drawn last, so that the cells do not paint over the frame.
    if (dragFeedback_ && row == dragOver_.get())
        look::FocusFrame(context, band);
}

vellam::ColorRGBA UI_MultiColumnTree::SelectionColour() const
{
    return ui::GetColor(static_cast<int32_t>(AskTreeFunction(selectionColour_, uint32_t{0})));
}

float UI_MultiColumnTree::GetCellTextFontSize() { return ui::GetFontSize(ui::kFont_MainSmall); }

float UI_MultiColumnTree::GetCellTextLeftInset() { return kCellTextLeftInset; }

void UI_MultiColumnTree::DrawCellString(vellam::Vellam& context, const RectF& rect, const std::u16string& text,
                                        const vellam::ColorRGBA& colour, float fontSize, float leftInset,
                                        const std::u16string& fontName, const std::u16string& second,
                                        int32_t alignment, int32_t truncation)
{
    vellam::SupplierInterface* supplier = context.GetSupplier();
    vellam::SurfaceInterface* surface = context.GetSurface();
    // Written as a negated comparison so that a size that is not a number is turned away too.
    if (!supplier || !surface || !(rect.width > 0) || !(rect.height > 0))
        return;
    const vellam::FontP font = supplier->NewFont(fontName, 0, fontSize);
    const vellam::BrushP brush = supplier->NewBrush(colour);
    // Centres the font's ascent and descent together, not the baseline. With a height of 19, an
    // ascent of 10 and a descent of 3, the baseline is 13 below the top, which leaves 3 free above
    // and 3 below.
    const float baseline = rect.top + std::round((rect.height + font->GetAscent() - font->GetDescent()) / 2);
    const float left = rect.left + (std::isfinite(leftInset) ? leftInset : 0);
    float width = rect.Right() - kCellTextRightInset - left;
    if (!second.empty() && width > 0) {
        // The second text is drawn first, right-aligned, and may take the whole width; the main
        // text gets what is left.
        surface->DrawString(*brush, *font, second, PointF(left, baseline), vellam::kTextAlignment_Right,
                            vellam::kTextTruncation_EndEllipsis, width);
        // With 94 available and a second text 30 wide, the main text gets 58. A second text as
        // wide as the cell leaves nothing, and the check below then skips the main text.
        width -= font->MeasureString(second) + kSecondTextGap;
    }
    if (!(width > 0) || text.empty())
        return;
    // The number comes from the caller and is checked before the cast; one out of range falls back
    // to left alignment, and likewise to an end ellipsis for the truncation below.
    const auto align = alignment >= vellam::kTextAlignment_Left && alignment <= vellam::kTextAlignment_Right
                           ? static_cast<vellam::TextAlignment>(alignment)
                           : vellam::kTextAlignment_Left;
    const auto truncate = truncation >= vellam::kTextTruncation_None && truncation <= vellam::kTextTruncation_PathEllipsis
                              ? static_cast<vellam::TextTruncation>(truncation)
                              : vellam::kTextTruncation_EndEllipsis;
    surface->DrawString(*brush, *font, text, PointF(left, baseline), align, truncate, width);
}

}
