// The process-wide capture limits and switches.
#include "telemetry/capture/CaptureLimits.h"

#include "platform/processmemory/ProcessMemory.h"

#include <atomic>

namespace telemetry {

namespace {

std::atomic<std::uint64_t> memoryLimit{defaultMemoryLimit};
std::atomic<std::uint64_t> dataLimit{defaultDataLimit};
std::atomic<bool> startInThreeDStandby{false};

}

void setMemoryLimit(std::uint64_t bytes) { memoryLimit.store(bytes, std::memory_order_relaxed); }

std::uint64_t getMemoryLimit() { return memoryLimit.load(std::memory_order_relaxed); }

void setDataLimit(std::uint64_t bytes) { dataLimit.store(bytes, std::memory_order_relaxed); }

std::uint64_t getDataLimit() { return dataLimit.load(std::memory_order_relaxed); }

void setStartInThreeDStandby(bool standby) { startInThreeDStandby.store(standby, std::memory_order_relaxed); }

bool getStartInThreeDStandby() { return startInThreeDStandby.load(std::memory_order_relaxed); }

bool isOverMemoryLimit() { return getWorkingSetSize() > getMemoryLimit(); }

std::uint64_t getWorkingSetSize() { return platform::processWorkingSetSize(); }

std::uint64_t getPrivateBytes() { return platform::processPrivateBytes(); }

}
