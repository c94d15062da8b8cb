// The monitors of the computer and their rectangles on the desktop.
#pragma once

#include "toolkit/qelcore/geom/Geometry.h"

#include <vector>

namespace qelui::utility {

class OS_MonitorInfo {
public:
    // The monitors as they are now; the flag asks for the work areas (without panels) instead of the full screens.
    explicit OS_MonitorInfo(bool workAreas = false);
    virtual ~OS_MonitorInfo();

    int32_t GetMonitorCount() const { return static_cast<int32_t>(monitors_.size()); }
    // The primary monitor is number 0. False when there is no such monitor.
    bool GetMonitorRect(int32_t index, qelcore::geom::Rect32& rect) const;
    // The monitor that the rectangle overlaps most, else the primary; false when there are no monitors.
    bool GetMonitorRectFromRect(const qelcore::geom::Rect32& rect, qelcore::geom::Rect32& monitor) const;

private:
    std::vector<qelcore::geom::Rect32> monitors_;
};

}
