// Mouse events of a capture turned into the steps of a tracker.
#include "toolkit/kirn/trackview/TrackerCapture.h"

namespace kirn::trackview {

using qelui::ui::MouseEvent;
using qelui::ui::PointF;

// Keeps the mouse's last position and modifiers and passes them to the tracker through
// WithTracker, which counts nested calls. A release or the capture's end leads to End, which lets
// EndTracking through once; later mouse events are consumed without reaching the tracker. The
// tracker is deleted only when no call into it is running.
TrackerCapture::TrackerCapture(const qelui::ui::UI_NodeP& node, const MouseEvent& start,
                               std::unique_ptr<Tracker> tracker)
    : InputCapture(node, start), tracker_(std::move(tracker)), last_(start.GetPosition()),
      lastModifiers_(start.GetModKey())
{
}

TrackerCapture::~TrackerCapture() = default;

namespace {

class DepthGuard {
public:
    explicit DepthGuard(int32_t& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int32_t& depth_;
};

}

template <typename Call>
bool TrackerCapture::WithTracker(Call&& call)
{
    if (!tracker_)
        return false;
    bool result = false;
    {
        const DepthGuard guard(depth_);
        result = call(*tracker_);
    }
    // If ContinueTracking ends the capture, EndTracking runs at depth 2 and leaves depth 1, so the
    // tracker survives until ContinueTracking itself returns and depth is 0.
    if (depth_ == 0 && ended_)
        tracker_.reset();
    return result;
}

void TrackerCapture::UI_CaptureBegin()
{
    WithTracker([&](Tracker& tracker) {
        tracker.BeginTracking(lastModifiers_, last_);
        return true;
    });
}

void TrackerCapture::End(bool completed)
{
    if (ended_)
        return;
    // Set before the call, so an EndTracking that ends the capture again returns above instead of
    // recursing.
    ended_ = true;
    WithTracker([&](Tracker& tracker) {
        tracker.EndTracking(lastModifiers_, last_, completed);
        return true;
    });
}

void TrackerCapture::UI_CaptureEnd()
{
    End(false);
    if (depth_ == 0)
        tracker_.reset();
}

bool TrackerCapture::UI_DoMouseEvent(MouseEvent& event)
{
    if (ended_)
        return true;
    const auto action = event.GetAction();
    if (action != qelui::ui::kMouseAction_Move && action != qelui::ui::kMouseAction_Up)
        return true;
    // Stored before End, so EndTracking sees the release point; a cancellation brings no event and
    // reuses the last stored one.
    last_ = event.GetPosition();
    lastModifiers_ = event.GetModKey();
    if (action == qelui::ui::kMouseAction_Up)
        End(true);
    else
        WithTracker([&](Tracker& tracker) {
            tracker.ContinueTracking(lastModifiers_, last_);
            return true;
        });
    return true;
}

bool TrackerCapture::UI_DoCursor(const PointF& point, uint8_t modifiers)
{
    return !ended_ && WithTracker([&](Tracker& tracker) { return tracker.DoCursor(modifiers, point); });
}

}
