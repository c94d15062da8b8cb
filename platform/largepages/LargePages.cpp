// Large-page regions on Linux: aligned anonymous mappings advised for transparent huge pages.
#include "platform/largepages/LargePages.h"

#include <cstdint>
#include <sys/mman.h>

namespace platform {

void* mapLargePageRegion(std::size_t bytes)
{
    // Over-map by one page so an aligned stretch of the asked size lies inside, then trim both ends.
    const std::size_t mapped = bytes + largePageBytes;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + largePageBytes - 1) & ~std::uintptr_t(largePageBytes - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const std::uintptr_t end = start + mapped;
    if (end > aligned + bytes)
        munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
    void* region = reinterpret_cast<void*>(aligned);
    madvise(region, bytes, MADV_HUGEPAGE);
    return region;
}

void unmapLargePageRegion(void* region, std::size_t bytes)
{
    if (region)
        munmap(region, bytes);
}

}
