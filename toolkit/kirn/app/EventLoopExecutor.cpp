// Posting work into the main thread's event loop; while a modal progress window holds timer calls, work waits.
#include "toolkit/kirn/app/EventLoopExecutor.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <deque>

namespace kirn::app {

namespace {

// How often work held back by a modal progress window is retried.
constexpr int kRetryMilliseconds = 10;

bool Held()
{
    const qelui::ui::UI_NodeManager* manager = qelui::ui::UI_NodeManager::Get();
    return manager && manager->AreTimerCallsSuspended();
}

class EventLoopExecutor final : public platform::Executor {
public:
    EventLoopExecutor() { target_.moveToThread(QCoreApplication::instance()->thread()); }

    void post(std::function<void()> work) override
    {
        QMetaObject::invokeMethod(&target_, [this, work = std::move(work)]() mutable { arrive(std::move(work)); },
                                  Qt::QueuedConnection);
    }

private:
    // On the main thread: runs the work unless it must wait behind held work or a modal progress window.
    void arrive(std::function<void()> work)
    {
        if (waiting_.empty() && !Held()) {
            work();
            return;
        }
        waiting_.push_back(std::move(work));
        scheduleRetry();
    }

    void scheduleRetry()
    {
        if (retryScheduled_)
            return;
        retryScheduled_ = true;
        QTimer::singleShot(kRetryMilliseconds, &target_, [this] {
            retryScheduled_ = false;
            drain();
        });
    }

    void drain()
    {
        while (!waiting_.empty() && !Held()) {
            std::function<void()> work = std::move(waiting_.front());
            waiting_.pop_front();
            work();
        }
        if (!waiting_.empty())
            scheduleRetry();
    }

    QObject target_;
    std::deque<std::function<void()>> waiting_;
    bool retryScheduled_ = false;
};

}

std::shared_ptr<platform::Executor> AdaptCurrentEventLoopAsExecutor() { return std::make_shared<EventLoopExecutor>(); }

}
