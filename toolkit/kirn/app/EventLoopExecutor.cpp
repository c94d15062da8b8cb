// Posting work into the main thread's event loop.
#include "toolkit/kirn/app/EventLoopExecutor.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

namespace kirn::app {

namespace {

class EventLoopExecutor final : public platform::Executor {
public:
    EventLoopExecutor() { target_.moveToThread(QCoreApplication::instance()->thread()); }

    void post(std::function<void()> work) override
    {
        QMetaObject::invokeMethod(&target_, std::move(work), Qt::QueuedConnection);
    }

private:
    QObject target_;
};

}

std::shared_ptr<platform::Executor> AdaptCurrentEventLoopAsExecutor() { return std::make_shared<EventLoopExecutor>(); }

}
