// The worker threads that large draws share: started once, each draw hands every thread one part of its bands.
#pragma once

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

    // How many parts a run splits into, the calling thread's included.
    unsigned count() const { return unsigned(workers_.size()) + 1; }
    // Runs task(i) for every i below count(), 0 on the calling thread, and returns when all have finished.
    void run(const std::function<void(unsigned)>& task);

private:
    explicit DrawThreads(unsigned count);
    ~DrawThreads();
    void work(unsigned index);

    std::mutex runs_;  // one run at a time
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(unsigned)>* task_ = nullptr;
    std::uint64_t generation_ = 0;
    unsigned pending_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}
