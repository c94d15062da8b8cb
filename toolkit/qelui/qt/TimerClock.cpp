// Qt timers for the node manager.
#include "toolkit/qelui/qt/TimerClock.h"

#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace qelui::ui {

// An interval that is no number of seconds (infinite or NaN) never ends: such a timer gets an id of its own below
// zero and no Qt timer.
int32_t TimerClock::Start(float seconds)
{
    if (!std::isfinite(seconds))
        return --lastIdleId_;
    const int interval = static_cast<int>(std::clamp(seconds * 1000.0f, 1.0f, 86400000.0f));
    return startTimer(interval, interval < 20 ? Qt::PreciseTimer : Qt::CoarseTimer);
}

void TimerClock::Stop(int32_t clockId)
{
    if (clockId > 0)
        killTimer(clockId);
}

void TimerClock::timerEvent(QTimerEvent* event) { fired_(event->timerId()); }

}
