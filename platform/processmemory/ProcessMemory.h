// Memory counters of the running process.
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

}
