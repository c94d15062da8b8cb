// Page prefaulting on Linux: one madvise that populates page tables writable.
#include "platform/largepages/PagePrefault.h"

#include <cstdint>
#include <sys/mman.h>

namespace platform {

// Widens the stretch to whole small pages and has madvise populate them; without
// MADV_POPULATE_WRITE at build time it just answers false.
bool prefaultForWriting(void* start, std::size_t bytes) noexcept
{
#ifdef MADV_POPULATE_WRITE
    const auto from = reinterpret_cast<std::uintptr_t>(start);
    // Start 0x1064 with 0x4000 bytes gives first 0x1000 and end 0x6000: five pages for four pages'
    // worth of bytes.
    const std::uintptr_t first = from & ~std::uintptr_t(smallPageBytes - 1);
    const std::uintptr_t end = (from + bytes + smallPageBytes - 1) & ~std::uintptr_t(smallPageBytes - 1);
    return bytes == 0 || madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
#else
    (void)start;
    (void)bytes;
    return false;
#endif
}

}
