// The signal pipe watched by a socket notifier of the main thread.
#include "app/core/TerminationWatch.h"

#include <QSocketNotifier>

namespace pelisca {

TerminationWatch::TerminationWatch(std::function<void(int signal)> end)
{
    if (signals_.descriptor() < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(signals_.descriptor(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this, end = std::move(end)] {
        for (const int signal : signals_.take())
            end(signal);
    });
}

TerminationWatch::~TerminationWatch() = default;

}
