// The process-wide capture limits and switches; the memory limit judged by what the process holds.
#include "telemetry/capture/CaptureLimits.h"

#include "telemetry/database/RunList.h"

#include "platform/processmemory/ProcessMemory.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace telemetry {

namespace {

std::atomic<std::uint64_t> memoryLimit{defaultMemoryLimit};
std::atomic<std::uint64_t> dataLimit{defaultDataLimit};
std::atomic<bool> startInThreeDStandby{false};

// Hands back what the allocator keeps free (closed runs' memory above all), which the program does not hold, before
// the limit is judged crossed. A hand-back that left the process over the limit is not repeated within a second
// unless runs were closed since, so that connections refused one after another do not each pay for one.
class FreeMemoryHandBack {
public:
    bool overAfterwards(std::uint64_t limit)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const std::uint64_t closedRuns = processRunList().closedCount();
        const auto now = std::chrono::steady_clock::now();
        if (leftOver_ && closedRuns == closedRuns_ && now - handedBackAt_ < repeatAfter)
            return true;
        platform::releaseFreeMemory();
        closedRuns_ = closedRuns;
        handedBackAt_ = now;
        leftOver_ = getWorkingSetSize() > limit;
        return leftOver_;
    }

private:
    static constexpr std::chrono::seconds repeatAfter{1};

    std::mutex mutex_;
    bool leftOver_ = false;
    std::uint64_t closedRuns_ = 0;
    std::chrono::steady_clock::time_point handedBackAt_;
};

}

void setMemoryLimit(std::uint64_t bytes) { memoryLimit.store(bytes, std::memory_order_relaxed); }

std::uint64_t getMemoryLimit() { return memoryLimit.load(std::memory_order_relaxed); }

void setDataLimit(std::uint64_t bytes) { dataLimit.store(bytes, std::memory_order_relaxed); }

std::uint64_t getDataLimit() { return dataLimit.load(std::memory_order_relaxed); }

void setStartInThreeDStandby(bool standby) { startInThreeDStandby.store(standby, std::memory_order_relaxed); }

bool getStartInThreeDStandby() { return startInThreeDStandby.load(std::memory_order_relaxed); }

bool isOverMemoryLimit()
{
    static FreeMemoryHandBack handBack;
    const std::uint64_t limit = getMemoryLimit();
    return getWorkingSetSize() > limit && handBack.overAfterwards(limit);
}

std::uint64_t getWorkingSetSize() { return platform::processWorkingSetSize(); }

std::uint64_t getPrivateBytes() { return platform::processPrivateBytes(); }

}
