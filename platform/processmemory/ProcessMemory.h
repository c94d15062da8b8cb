// Memory counters of the running process, and the hand-back of what its allocator keeps free.
#pragma once

#include <cstdint>

namespace platform {

// Resident memory of the process in bytes (its working set); 0 when the system does not tell.
std::uint64_t processWorkingSetSize();

// The largest resident memory the process has had, in bytes; 0 when the system does not tell.
std::uint64_t processPeakWorkingSetSize();

// Memory of the process that no other process shares (anonymous, resident or swapped out) in
// bytes; 0 when the system does not tell.
std::uint64_t processPrivateBytes();

// Hands the memory the allocator keeps free back to the system, so that the resident memory is what the process holds
// (freed memory that an address-sanitizer build keeps aside is let go first).
void releaseFreeMemory();

}
