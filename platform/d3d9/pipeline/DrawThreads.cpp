// The worker threads that large draws share: started once, each draw hands every thread one part of its bands.
#include "platform/d3d9/pipeline/DrawThreads.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace d3d9sw {

namespace {

unsigned wantedThreads()
{
    if (const char* text = std::getenv("D3D9SW_THREADS")) {
        const long wanted = std::strtol(text, nullptr, 10);
        if (wanted >= 1 && wanted <= 64)
            return unsigned(wanted);
    }
    return std::max(1U, std::min(8U, std::thread::hardware_concurrency()));
}

}

DrawThreads& DrawThreads::instance()
{
    static DrawThreads threads(wantedThreads());
    return threads;
}

DrawThreads::DrawThreads(unsigned count)
{
    for (unsigned index = 1; index < count; ++index) {
        try {
            workers_.emplace_back(&DrawThreads::work, this, index);
        } catch (const std::system_error&) {
            break;  // fewer threads, the same picture
        }
    }
}

DrawThreads::~DrawThreads()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void DrawThreads::work(unsigned index)
{
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_)
            return;
        seen = generation_;
        const std::function<void(unsigned)>* task = task_;
        lock.unlock();
        (*task)(index);
        lock.lock();
        if (--pending_ == 0)
            done_.notify_one();
    }
}

void DrawThreads::run(const std::function<void(unsigned)>& task)
{
    std::lock_guard<std::mutex> serial(runs_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        task_ = &task;
        pending_ = unsigned(workers_.size());
        ++generation_;
    }
    wake_.notify_all();
    task(0);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return pending_ == 0; });
}

}
