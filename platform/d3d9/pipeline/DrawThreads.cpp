// The worker threads that large draws share: started once, each draw hands out its bands to whichever thread asks.
#include "platform/d3d9/pipeline/DrawThreads.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace d3d9sw {

namespace {

unsigned wantedThreads()
{
    if (const char* text = std::getenv("D3D9SW_THREADS")) {
        // Text that does not begin with a number gives 0 from strtol, which fails the range check
        // and falls through to the processor count.
        const long wanted = std::strtol(text, nullptr, 10);
        if (wanted >= 1 && wanted <= 64)
            return unsigned(wanted);
    }
    // The count is 0 when the library cannot tell the number of processors; the outer max turns
    // that into one thread.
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
    // Starts at 1 because index 0 belongs to the thread that calls run().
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
        // A worker that has already drained this generation sleeps on, and one that wakes after
        // open_ is cleared stays out.
        wake_.wait(lock, [&] { return stopping_ || (open_ && generation_ != seen); });
        if (stopping_)
            return;
        seen = generation_;
        // Counted under the mutex before draining, so run() cannot return while this worker may
        // still call through task_.
        ++joined_;
        lock.unlock();
        drain(index);
        lock.lock();
        if (--joined_ == 0)
            done_.notify_one();
    }
}

void DrawThreads::drain(unsigned thread)
{
    // Relaxed order is enough: fetch_add gives each item out once, and task_ and items_ were
    // published under the mutex.
    for (unsigned item = next_.fetch_add(1, std::memory_order_relaxed); item < items_;
         item = next_.fetch_add(1, std::memory_order_relaxed))
        (*task_)(thread, item);
}

void DrawThreads::run(unsigned items, const std::function<void(unsigned, unsigned)>& task)
{
    std::lock_guard<std::mutex> serial(runs_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        task_ = &task;
        items_ = items;
        next_.store(0, std::memory_order_relaxed);
        ++generation_;
        open_ = true;
    }
    wake_.notify_all();
    drain(0);
    // Every item is taken: the workers still inside finish theirs, the rest stay out.
    std::unique_lock<std::mutex> lock(mutex_);
    // Closed under the same lock as the wait, so no worker can join once joined_ is seen at 0 and
    // `task` may end.
    open_ = false;
    done_.wait(lock, [&] { return joined_ == 0; });
}

void forRowBands(std::uint32_t rows, const std::function<void(std::uint32_t, std::uint32_t)>& work)
{
    constexpr std::uint32_t bandRows = 64;
    DrawThreads& threads = DrawThreads::instance();
    if (threads.count() == 1 || rows < 4 * bandRows)
        return work(0, rows);
    // Rounded up: 300 rows make 5 bands, the last being rows 256 to 300.
    threads.run((rows + bandRows - 1) / bandRows, [&](unsigned, unsigned band) {
        work(band * bandRows, std::min(rows, (band + 1) * bandRows));
    });
}

}
