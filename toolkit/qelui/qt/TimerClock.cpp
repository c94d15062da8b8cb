// Qt timers for the node manager.
#include "toolkit/qelui/qt/TimerClock.h"

#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace qelui::ui {

int32_t TimerClock::Start(float seconds)
{
    const float milliseconds = std::isfinite(seconds) ? seconds * 1000.0f : 0.0f;
    const int interval = static_cast<int>(std::clamp(milliseconds, 1.0f, 86400000.0f));
    return startTimer(interval, interval < 20 ? Qt::PreciseTimer : Qt::CoarseTimer);
}

void TimerClock::Stop(int32_t clockId)
{
    if (clockId > 0)
        killTimer(clockId);
}

void TimerClock::timerEvent(QTimerEvent* event) { fired_(event->timerId()); }

}
