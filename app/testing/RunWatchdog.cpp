// The test run's limit on a watchdog thread: first the main thread is asked to end the run, then, when it does not
// answer, the process ends from the watchdog.
#include "app/testing/RunWatchdog.h"

#include <QMetaObject>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace pelisca::testing {

namespace {

constexpr int kTimedOutStatus = 5;

std::chrono::steady_clock::duration Span(double seconds)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// Writes the whole text to the descriptor, without the locks of the standard streams.
void WriteAll(int descriptor, const std::string& text)
{
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count <= 0)
            return;
        written += static_cast<size_t>(count);
    }
}

}

double RunLimitFromEnvironment()
{
    const char* text = std::getenv("PELISCA_TEST_TIMEOUT");
    const double seconds = text && *text ? std::strtod(text, nullptr) : 600;
    return seconds > 0 && seconds < 1e6 ? seconds : 600;
}

RunWatchdog::RunWatchdog(std::function<void()> onLimit, double graceSeconds)
    : onLimit_(std::move(onLimit)), grace_(Span(graceSeconds))
{
}

void RunWatchdog::Start(double seconds)
{
    Shorten(seconds);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable() && !stopped_)
        thread_ = std::thread([this] { Watch(); });
}

RunWatchdog::~RunWatchdog() { Stop(); }

void RunWatchdog::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void RunWatchdog::Shorten(double seconds)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        span_ = std::min(span_, Span(seconds));
        deadline_ = std::min(deadline_, Clock::now() + span_);
    }
    changed_.notify_all();
}

void RunWatchdog::Progressed()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (span_ != Clock::duration::max())
            deadline_ = Clock::now() + span_;
    }
    changed_.notify_all();
}

void RunWatchdog::SetRunningCase(std::string where)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        runningCase_ = std::move(where);
    }
    Progressed();
}

void RunWatchdog::Watch()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopped_ && Clock::now() < deadline_)
        changed_.wait_until(lock, deadline_);
    if (stopped_)
        return;
    QMetaObject::invokeMethod(&mainThread_, [this] {
        {
            std::lock_guard<std::mutex> answer(mutex_);
            answered_ = true;
        }
        changed_.notify_all();
        onLimit_();
    }, Qt::QueuedConnection);
    if (!changed_.wait_for(lock, grace_, [this] { return stopped_ || answered_; }))
        EndBusyRun();
}

// Called with the lock held: the main thread may be inside any stream call, so standard output is flushed only when
// its lock is free.
void RunWatchdog::EndBusyRun()
{
    if (::ftrylockfile(stdout) == 0) {
        std::fflush(stdout);
        ::funlockfile(stdout);
    }
    WriteAll(STDERR_FILENO, "timed out: " + (runningCase_.empty() ? std::string("no case running") : runningCase_) + "\n");
    std::_Exit(kTimedOutStatus);
}

}
