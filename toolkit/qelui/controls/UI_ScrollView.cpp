// Scroll views: which scroll bars show, where the content sits, and the bars and wheel that move it.
#include "toolkit/qelui/controls/UI_ScrollView.h"

#include <algorithm>
#include <cmath>

namespace qelui::controls {

using qelcore::geom::RectF;
using ui::PointF;

namespace {

// What the bars' arrows move: a list row.
constexpr float kLineSize = 18;

}

// The bars are built from the parameter because flags_ is declared after them and is not yet set;
// kNoIncDecButtons has the same bit in both classes and passes straight through. The content sits
// inside the clipping viewport, whose own child layout is off because Place sets the content's
// frame. The closing Place lays everything out without telling a change.
UI_ScrollView::UI_ScrollView(uint32_t flags, const boost::intrusive_ptr<ui::UI_SubView>& content)
    : viewport_(new ui::UI_SubView), content_(content ? content : new ui::UI_SubView),
      barX_(new UI_ScrollBar(UI_ScrollBar::kScrollX | (flags & kNoIncDecButtons))),
      barY_(new UI_ScrollBar(UI_ScrollBar::kScrollY | (flags & kNoIncDecButtons))),
      barSize_(UI_ScrollBar::GetDefaultSize()), flags_(flags)
{
    UI_SetWantsKeyboardFocus(false);
    const RectF frame = content_->UI_GetLocalRectF();
    contentRect_ = RectF(0, 0, frame.width, frame.height);
    viewport_->UI_SetClipToSelfEnabled(true);
    viewport_->UI_SetLayoutsChildren(false);
    viewport_->ChildPushBack(content_);
    ChildPushBack(viewport_);
    for (UI_ScrollBar* bar : {barX_.get(), barY_.get()}) {
        bar->SetLineSize(kLineSize);
        bar->UI_Show(false);
        ChildPushBack(bar);
        Listen(*bar);
    }
    Place();
}

UI_ScrollView::~UI_ScrollView() = default;

void UI_ScrollView::Listen(UI_ScrollBar& bar)
{
    bar.NotifyWhenChanged(WhileAlive([this](const MessageT&) { BarChanged(); }));
    // The bars' steps are the view's.
    bar.NotifyWhenChangedInteractively(WhileAlive([this](const MessageT& message) {
        switch (static_cast<const InteractiveChangeMessage&>(message).GetChangeMessage()) {
        case kInteractiveChange_Begin: return BeginInteractiveChange();
        case kInteractiveChange_Continue: return ContinueInteractiveChange();
        case kInteractiveChange_Finish: return FinishInteractiveChange();
        case kInteractiveChange_Cancel: return CancelInteractiveChange();
        }
    }));
}

void UI_ScrollView::BarChanged()
{
    // Place sets the bars' extents and values itself. Without this guard their changes would come
    // back here and scroll to a position read from bars that are only half updated.
    if (placing_)
        return;
    ScrollTo(PointF(barX_->GetValue().first, barY_->GetValue().first));
}

RectF UI_ScrollView::GetViewableRectF() const { return viewport_->UI_GetLocalRectF(true); }

RectF UI_ScrollView::GetViewedContentRectF() const
{
    const RectF view = GetViewableRectF();
    return {scroll_.x, scroll_.y, view.width, view.height};
}

void UI_ScrollView::SetContentRectF(const RectF& rect)
{
    if (std::isnan(rect.left) || std::isnan(rect.top) || std::isnan(rect.width) || std::isnan(rect.height))
        return;
    // Negative sizes become 0, which keeps the right and bottom edges from falling before the left
    // and top.
    contentRect_ = RectF(rect.left, rect.top, std::max(rect.width, 0.0f), std::max(rect.height, 0.0f));
    Update();
}

void UI_ScrollView::SetScrollBarSize(float size)
{
    if (!(size >= 0))
        return;
    barSize_ = size;
    Update();
}

void UI_ScrollView::UI_SizeChanged(const ui::RectF& bounds)
{
    const HoldWhileCalling held(this);
    Update();
    UI_InteractiveControlView::UI_SizeChanged(bounds);
}

void UI_ScrollView::Update()
{
    const HoldWhileCalling held(this);
    Place();
    TellIfMoved();
}

// Decides the bars, lays out viewport and bars, clamps the scroll position, then moves the content
// and sets the bars to match. It tells no change of the view's own; Update and ScrollTo follow it
// with TellIfMoved.
void UI_ScrollView::Place()
{
    placing_ = true;
    const RectF bounds = UI_GetLocalRectF();
    const bool bothAxes = !(flags_ & (kScrollX | kScrollY));
    const bool allowX = bothAxes || (flags_ & kScrollX);
    const bool allowY = bothAxes || (flags_ & kScrollY);
    const bool always = !(flags_ & kScrollBarsWhenNeeded);
    // Each bar takes room from the other axis, so the two are decided together.
    bool showY = allowY && (always || contentRect_.height > bounds.height);
    // With bars shown when needed, a 100 x 100 view, 15-pixel bars and content of 100 x 110, the
    // vertical bar leaves a width of 85, so the horizontal bar is needed too.
    const bool showX = allowX && (always || contentRect_.width > bounds.width - (showY ? barSize_ : 0));
    // The opposite case: content of 110 x 95 needs the horizontal bar first, and the height of 85
    // it leaves then calls for the vertical one.
    if (showX && !showY)
        showY = allowY && contentRect_.height > bounds.height - barSize_;
    const float viewWidth = std::max(0.0f, bounds.width - (showY ? barSize_ : 0));
    const float viewHeight = std::max(0.0f, bounds.height - (showX ? barSize_ : 0));
    viewport_->UI_SetLocalRectF(RectF(0, 0, viewWidth, viewHeight));
    barX_->UI_SetLocalRectF(RectF(0, viewHeight, viewWidth, barSize_));
    barY_->UI_SetLocalRectF(RectF(viewWidth, 0, barSize_, viewHeight));
    barX_->UI_Show(showX);
    barY_->UI_Show(showY);

    // Content 0..300 in a view of 100 scrolls from 0 to 200. The inner maximum keeps the limits in
    // order when the content is smaller than the view, which pins it to its left edge.
    scroll_.x = std::clamp(scroll_.x, contentRect_.left, std::max(contentRect_.left, contentRect_.Right() - viewWidth));
    scroll_.y = std::clamp(scroll_.y, contentRect_.top, std::max(contentRect_.top, contentRect_.Bottom() - viewHeight));
    // The negative offset brings the content point scroll_ to the viewport's top left. The size
    // runs from the content's origin, not from the rectangle's left: left 50 and width 200 make a
    // frame 250 wide.
    content_->UI_SetLocalRectF(RectF(-scroll_.x, -scroll_.y, std::max(contentRect_.Right(), 0.0f),
                                     std::max(contentRect_.Bottom(), 0.0f)));
    // The extent goes before the value, because the bar clamps a value into the extent it has at
    // that moment; a position valid only in the new extent would be cut by the old one.
    barX_->SetExtent({contentRect_.left, contentRect_.Right()});
    barX_->SetValue({scroll_.x, scroll_.x + viewWidth});
    barY_->SetExtent({contentRect_.top, contentRect_.Bottom()});
    barY_->SetValue({scroll_.y, scroll_.y + viewHeight});
    placing_ = false;
}

void UI_ScrollView::TellIfMoved()
{
    const RectF viewed = GetViewedContentRectF();
    if (viewed == told_)
        return;
    // Stored before telling, so a listener that scrolls again is compared with this state and not
    // an older one.
    told_ = viewed;
    TellValueChanged();
}

void UI_ScrollView::ScrollTo(const PointF& position)
{
    if (std::isnan(position.x) || std::isnan(position.y))
        return;
    const HoldWhileCalling held(this);
    // Stored as asked; Place clamps it. A position beyond the content that clamps back to the
    // current one is therefore not told.
    scroll_ = position;
    Place();
    TellIfMoved();
}

void UI_ScrollView::ScrollIntoView(const RectF& rect, bool minimal)
{
    if (!minimal)
        return ScrollTo(rect.TopLeft());
    const RectF view = GetViewedContentRectF();
    const auto axis = [](float start, float length, float viewStart, float viewLength) {
        // With 100..200 in view, a rectangle at 180 of length 50 scrolls to 130, one at 50 scrolls
        // to 50, and one at 120 of length 30 stays at 100. One longer than the view shows its
        // start.
        if (start < viewStart || length > viewLength)
            return start;
        return start + length > viewStart + viewLength ? start + length - viewLength : viewStart;
    };
    ScrollTo(PointF(axis(rect.left, rect.width, view.left, view.width), axis(rect.top, rect.height, view.top, view.height)));
}

bool UI_ScrollView::UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event)
{
    if (UI_InteractiveControlView::UI_DoMouseEvent(target, event))
        return true;
    if (event.GetAction() != ui::kMouseAction_Wheel)
        return false;
    const bool sideways = event.GetWheelAxis() == ui::kWheelAxis_Horizontal || (event.GetModKey() & ui::kModKey_Shift);
    UI_ScrollBar* bar = sideways ? barX_.get() : barY_.get();
    // Without a shown bar on that axis the wheel is left unhandled.
    if (!bar->UI_IsShown())
        return false;
    ui::MouseEvent along = event;
    // A horizontal bar prefers the sideways delta and a vertical one ignores it, so the chosen
    // amount goes into the ordinary delta and the sideways one is cleared, in a copy that leaves
    // the caller's event as it was.
    along.SetMouseWheelDelta(sideways && event.GetMouseWheelDeltaX() != 0 ? event.GetMouseWheelDeltaX()
                                                                           : event.GetMouseWheelDelta());
    along.SetMouseWheelDeltaX(0);
    return bar->UI_DoMouseEvent(bar, along);
}

}
