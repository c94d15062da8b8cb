// The worker threads that large draws share: started once, each draw hands out its bands to whichever thread asks.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace d3d9sw {

class DrawThreads {
public:
    // The process's threads: D3D9SW_THREADS (1 to 64) when set, else one per processor up to 8.
    static DrawThreads& instance();

    DrawThreads(const DrawThreads&) = delete;
    DrawThreads& operator=(const DrawThreads&) = delete;

    // How many threads a run may use, the calling thread's included.
    unsigned count() const { return unsigned(workers_.size()) + 1; }
    // Runs task(thread, item) once for every item below `items`, each item on the next thread that asks for one:
    // the calling thread is thread 0, the others 1 to count() - 1. Returns when every item is done; a thread that
    // wakes after the items ran out takes no part.
    void run(unsigned items, const std::function<void(unsigned, unsigned)>& task);

private:
    explicit DrawThreads(unsigned count);
    ~DrawThreads();
    void work(unsigned index);
    // Takes items of the current run until none is left.
    void drain(unsigned thread);

    std::mutex runs_;  // one run at a time
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(unsigned, unsigned)>* task_ = nullptr;
    unsigned items_ = 0;
    std::atomic<unsigned> next_{0};
    std::uint64_t generation_ = 0;
    bool open_ = false;   // threads may join the current run
    unsigned joined_ = 0;  // workers inside the current run
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

// Calls work(top, bottom) for bands of rows that together make rows 0 to `rows` (excluded): on the draw threads,
// each band on the next thread free, when there are enough rows to share.
void forRowBands(std::uint32_t rows, const std::function<void(std::uint32_t, std::uint32_t)>& work);

}
