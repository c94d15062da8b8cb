// A mouse gesture in a track view, from its start to its end, fed by the view's capture.
#pragma once

#include "toolkit/qelcore/geom/Geometry.h"

#include <cstdint>

namespace kirn::trackview {

class TrackView;

class Tracker {
public:
    // The flags ask for scrolling while the mouse is outside the view, and for the exit check of each step.
    Tracker(TrackView& view, bool scrolls, bool checksExit) : view_(view), scrolls_(scrolls), checksExit_(checksExit) {}
    virtual ~Tracker();
    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;

    // Points are in the platform view's coordinates; the flags are the toolkit's modifier byte.
    virtual void BeginTracking(uint8_t modifiers, const qelcore::geom::PointF& point) {}
    virtual void ContinueTracking(uint8_t modifiers, const qelcore::geom::PointF& point) {}
    // The flag is false when the gesture was cancelled rather than completed.
    virtual void EndTracking(uint8_t modifiers, const qelcore::geom::PointF& point, bool completed) {}
    // Whether the view would have to scroll to show the point; this view does not scroll itself.
    virtual bool ScrollIfNeeded(const qelcore::geom::PointF& point);
    // Whether the gesture should end early; none does here.
    virtual bool CheckForExit(uint8_t modifiers) { return false; }
    // True when the tracker set the cursor.
    virtual bool DoCursor(uint8_t modifiers, const qelcore::geom::PointF& point) { return false; }

    TrackView& GetTrackView() const { return view_; }
    bool Scrolls() const { return scrolls_; }
    bool ChecksExit() const { return checksExit_; }

private:
    TrackView& view_;
    bool scrolls_;
    bool checksExit_;
};

}
