// The process-wide capture limits and switches that every capture source consults, and the memory counters.
#pragma once

#include <cstdint>

namespace telemetry {

constexpr std::uint64_t defaultMemoryLimit = 1000000000;
constexpr std::uint64_t defaultDataLimit = 10000000000;

// Bytes of working set above which no new capture is taken and running ones stop.
void setMemoryLimit(std::uint64_t bytes);
std::uint64_t getMemoryLimit();

// Bytes one connection may deliver; 0 means no limit.
void setDataLimit(std::uint64_t bytes);
std::uint64_t getDataLimit();

// Whether the process holds more than the memory limit: its resident memory, once the allocator has handed back what
// it keeps free.
bool isOverMemoryLimit();

// Whether new runs start in 3D standby.
void setStartInThreeDStandby(bool standby);
bool getStartInThreeDStandby();

std::uint64_t getWorkingSetSize();
std::uint64_t getPrivateBytes();

}
