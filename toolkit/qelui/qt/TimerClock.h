// The event loop's clock behind the node manager's timers: one QObject, one Qt timer per running timer.
#pragma once

#include <QObject>

#include <functional>

namespace qelui::ui {

class TimerClock : public QObject {
public:
    explicit TimerClock(std::function<void(int32_t clockId)> fired) : fired_(std::move(fired)) {}

    // A timer that fires every interval until stopped; returns its clock id. A timer whose interval is infinite or
    // NaN never fires.
    int32_t Start(float seconds);
    void Stop(int32_t clockId);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    std::function<void(int32_t)> fired_;
    int32_t lastIdleId_ = 0;  // the ids of timers that never fire count down from -1
};

}
