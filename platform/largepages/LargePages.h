// Zeroed address space for large stores, backed by the system's large pages where it offers them.
#pragma once

#include <cstddef>

namespace platform {

// Size and alignment of one large page.
constexpr std::size_t largePageBytes = std::size_t(2) << 20;

// Maps `bytes` (a multiple of largePageBytes) of zeroed memory aligned to largePageBytes and asks the
// system to back it with large pages as it is touched; nullptr when the system has no memory to map.
void* mapLargePageRegion(std::size_t bytes);

// Returns a region that mapLargePageRegion made, with the same size.
void unmapLargePageRegion(void* region, std::size_t bytes);

}
