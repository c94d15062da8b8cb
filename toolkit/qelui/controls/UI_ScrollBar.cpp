// Scroll bars: the parts' geometry, arrows, paging, thumb drags, the wheel, and the value kept in its extent.
#include "toolkit/qelui/controls/UI_ScrollBar.h"

#include "toolkit/qelui/controls/ControlLook.h"

#include <algorithm>
#include <cmath>

namespace qelui::controls {

using qelcore::geom::RectF;

namespace {

// Turns presses, thumb drags and wheel notches into a pair of values kept within an extent, and
// draws the bar from that pair. Geometry() takes the bounds, extent and value together, and hit
// testing, dragging and drawing read their positions from it. Value changes end in Place, which
// clamps, stores and tells them and returns whether the pair changed. A left press on a part
// begins an interactive change and a drag; release finishes it, and a cancel first puts back the
// value from the press.
constexpr float kLeastThumb = 16;
constexpr float kWheelLines = 3;

}

// A bar shorter than its two arrows has no track rather than a negative one: length 20 gives 0,
// not -10.
float ScrollBarGeometry::Track() const { return std::max(0.0f, length - 2 * ArrowLength()); }

// Differences of values are taken in double precision: the extent may span the whole range of floats.
double ScrollBarGeometry::Room() const
{
    // How far the first value can travel: extent 0..100 with the pair 20..45 leaves 75. It is 0
    // when the span fills the extent.
    return std::max(0.0, static_cast<double>(hi) - lo - (static_cast<double>(last) - first));
}

float ScrollBarGeometry::Thumb() const
{
    const float track = Track();
    const double extent = static_cast<double>(hi) - lo;
    if (!(extent > 0))
        return track;
    const double share = (static_cast<double>(last) - first) / extent;
    // On a 200-pixel track, a span of 50 in 0..1000 would give 10 pixels and is raised to 16. The
    // track limit is applied last, so a track shorter than 16 still holds its thumb.
    return std::min(track, std::max(kLeastThumb, static_cast<float>(track * share)));
}

float ScrollBarGeometry::ThumbStart() const
{
    const double room = Room();
    if (!(room > 0))
        return ArrowLength();
    // With that track and the pair 475..525, the room is 950 and the thumb 16: half of the free
    // 184 pixels is 92, so the thumb starts at 15 + 92 = 107.
    return ArrowLength() + static_cast<float>((static_cast<double>(first) - lo) / room * (Track() - Thumb()));
}

// The reverse of ThumbStart: with 184 free pixels and a room of 950, a drag of 92 pixels adds 475.
// The result may lie outside the extent; Place brings it back.
double ScrollBarGeometry::FirstAfterDrag(float startFirst, float distance) const
{
    const float free = Track() - Thumb();
    if (!(free > 0))
        return startFirst;
    return startFirst + distance * Room() / free;
}

UI_ScrollBar::UI_ScrollBar(uint32_t flags) : flags_(flags) { UI_SetWantsKeyboardFocus(false); }

UI_ScrollBar::~UI_ScrollBar() = default;

// kScrollX wins when both flags are set. With neither, the answer follows the current bounds, and
// a square bar counts as horizontal.
bool UI_ScrollBar::IsVertical() const
{
    if (flags_ & kScrollX)
        return false;
    if (flags_ & kScrollY)
        return true;
    const RectF bounds = UI_GetLocalRectF();
    return bounds.height > bounds.width;
}

void UI_ScrollBar::SetLineSize(float size)
{
    if (size > 0)
        lineSize_ = size;
}

ScrollBarGeometry UI_ScrollBar::Geometry() const
{
    const RectF bounds = UI_GetLocalRectF();
    return {IsVertical() ? bounds.height : bounds.width, !(flags_ & kNoIncDecButtons), extent_.first, extent_.second,
            value_.first, value_.second};
}

bool UI_ScrollBar::SetValueChanged(Pair value)
{
    return Place(value.first, static_cast<double>(value.second) - value.first);
}

bool UI_ScrollBar::Place(double first, double span)
{
    // Comparisons with not a number are false, so the clamps below would let it through into the
    // value.
    if (std::isnan(first) || std::isnan(span))
        return false;
    const double lo = extent_.first, hi = extent_.second;
    // The span is settled first because the limit for the first value depends on it: in 0..100, a
    // first of 90 with span 30 becomes 70..100.
    span = std::clamp(span, 0.0, hi - lo);
    first = std::clamp(first, lo, std::max(lo, hi - span));
    // Rounding to float can push the sum just past the extent, so the last value is cut to it once
    // more.
    const Pair made(static_cast<float>(first), std::min(static_cast<float>(first + span), extent_.second));
    if (made == value_)
        return false;
    const HoldWhileCalling held(this);
    value_ = made;
    TellValueChanged();
    return true;
}

void UI_ScrollBar::SetValue(const Pair& value) { SetValueChanged(value); }

bool UI_ScrollBar::MoveValueBy(float delta)
{
    return Place(static_cast<double>(value_.first) + delta, static_cast<double>(value_.second) - value_.first);
}

// Placing the same pair again fits it to the new extent: 70..100 becomes 50..80 when the extent
// shrinks to 0..80. A span cut this way does not grow back with the extent.
void UI_ScrollBar::ExtentChanged() { SetValueChanged(value_); }

float UI_ScrollBar::Along(const ui::PointF& point) const { return IsVertical() ? point.y : point.x; }

// Looks at the position along the bar, not across it. The order of the tests matters on a bar too
// short for both arrows: where they overlap, SubLine wins.
UI_ScrollBar::Part UI_ScrollBar::PartAt(const ui::PointF& point) const
{
    const ScrollBarGeometry geometry = Geometry();
    const float along = Along(point);
    if (along < 0 || along >= geometry.length)
        return Part::None;
    if (along < geometry.ArrowLength())
        return Part::SubLine;
    if (along >= geometry.length - geometry.ArrowLength())
        return Part::AddLine;
    const float thumb = geometry.ThumbStart();
    if (along < thumb)
        return Part::SubPage;
    return along < thumb + geometry.Thumb() ? Part::Thumb : Part::AddPage;
}

void UI_ScrollBar::PressPart(Part part)
{
    float delta = 0;
    switch (part) {
    case Part::SubLine: delta = -lineSize_; break;
    case Part::AddLine: delta = lineSize_; break;
    case Part::SubPage: delta = -ValueSpan(); break;
    case Part::AddPage: delta = ValueSpan(); break;
    default: return;
    }
    // A press at the end of the extent moves nothing, so no continue step is told for it.
    if (MoveValueBy(delta))
        ContinueInteractiveChange();
}

bool UI_ScrollBar::UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event)
{
    if (UI_SliderT::UI_DoMouseEvent(target, event))
        return true;
    const HoldWhileCalling held(this);
    if (event.GetAction() == ui::kMouseAction_Wheel) {
        // A horizontal bar prefers the sideways delta and falls back to the ordinary one; a
        // vertical bar reads the ordinary one alone.
        const int32_t notches = !IsVertical() && event.GetMouseWheelDeltaX() != 0 ? event.GetMouseWheelDeltaX()
                                                                                   : event.GetMouseWheelDelta();
        if (notches == 0)
            return false;
        DoScroll(false, true, -kWheelLines * static_cast<float>(notches));
        return true;
    }
    if (event.GetAction() != ui::kMouseAction_Down || event.GetButton() != ui::kMouseButton_Left)
        return false;
    const Part part = PartAt(event.GetPosition());
    if (part == Part::None)
        return false;
    pressed_ = part;
    // Taken before the begin is told and before PressPart moves the value, so that a cancel can
    // return to it.
    dragStartValue_ = value_;
    dragStartAlong_ = Along(event.GetPosition());
    UI_Invalidate();
    BeginInteractiveChange();
    ControlDrag::Begin(this, this, event);
    PressPart(part);
    return true;
}

void UI_ScrollBar::DragMoved(const ui::MouseEvent& event)
{
    if (pressed_ != Part::Thumb)
        return;
    // Measured from the press, not from the last move, so rounding and clamping do not add up: a
    // pointer dragged past the end and back finds the thumb under it again.
    const double first = Geometry().FirstAfterDrag(dragStartValue_.first, Along(event.GetPosition()) - dragStartAlong_);
    if (Place(first, static_cast<double>(dragStartValue_.second) - dragStartValue_.first))
        ContinueInteractiveChange();
}

void UI_ScrollBar::DragReleased(const ui::MouseEvent& event)
{
    pressed_ = Part::None;
    UI_Invalidate();
    FinishInteractiveChange();
}

void UI_ScrollBar::DragCancelled()
{
    pressed_ = Part::None;
    UI_Invalidate();
    // Restored before the cancel is told, so whoever hears of the cancel reads the old value.
    SetValue(dragStartValue_);
    CancelInteractiveChange();
}

void UI_ScrollBar::UI_Draw(vellam::Vellam& context)
{
    const ScrollBarGeometry geometry = Geometry();
    const bool vertical = IsVertical();
    const RectF bounds = UI_GetLocalRectF();
    const auto along = [&](float start, float length) {
        return vertical ? RectF(0, start, bounds.width, length) : RectF(start, 0, length, bounds.height);
    };
    const float arrow = geometry.ArrowLength();
    const float thumb = geometry.ThumbStart();
    const float thumbEnd = thumb + geometry.Thumb();
    const struct {
        Part part;
        look::ScrollPart look;
        RectF rect;
    } parts[] = {
        {Part::SubPage, look::ScrollPart::SubPage, along(arrow, thumb - arrow)},
        {Part::AddPage, look::ScrollPart::AddPage, along(thumbEnd, geometry.length - arrow - thumbEnd)},
        {Part::Thumb, look::ScrollPart::Thumb, along(thumb, geometry.Thumb())},
        {Part::SubLine, look::ScrollPart::SubLine, along(0, arrow)},
        {Part::AddLine, look::ScrollPart::AddLine, along(geometry.length - arrow, arrow)},
    };
    for (const auto& piece : parts) {
        look::State state;
        state.enabled = UI_IsEnabledInTree() && geometry.Room() > 0;
        state.pressed = pressed_ == piece.part;
        look::ScrollBarPart(context, piece.rect, vertical, piece.look, state);
    }
    UI_SliderT::UI_Draw(context);
}

}
