// Monitors from QScreen, the primary first.
#include "toolkit/qelui/utility/OS_MonitorInfo.h"

#include <QGuiApplication>
#include <QScreen>

namespace qelui::utility {

namespace {

qelcore::geom::Rect32 toRect(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

int64_t overlap(const qelcore::geom::Rect32& a, const qelcore::geom::Rect32& b)
{
    const qelcore::geom::Rect32 common = a.Intersect(b);
    return static_cast<int64_t>(common.width) * common.height;
}

}

OS_MonitorInfo::OS_MonitorInfo(bool workAreas)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        monitors_.push_back(toRect(workAreas ? primary->availableGeometry() : primary->geometry()));
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            monitors_.push_back(toRect(workAreas ? screen->availableGeometry() : screen->geometry()));
    }
}

OS_MonitorInfo::~OS_MonitorInfo() = default;

bool OS_MonitorInfo::GetMonitorRect(int32_t index, qelcore::geom::Rect32& rect) const
{
    if (index < 0 || index >= GetMonitorCount())
        return false;
    rect = monitors_[static_cast<size_t>(index)];
    return true;
}

bool OS_MonitorInfo::GetMonitorRectFromRect(const qelcore::geom::Rect32& rect, qelcore::geom::Rect32& monitor) const
{
    if (monitors_.empty())
        return false;
    size_t best = 0;
    int64_t bestArea = 0;
    for (size_t i = 0; i < monitors_.size(); ++i) {
        const int64_t area = overlap(rect, monitors_[i]);
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    monitor = monitors_[best];
    return true;
}

}
