// The bytes the process holds allocated on its heap, as its allocator counts them: a figure that falls back when
// memory is freed, unlike the resident size, which a sanitizer's allocator and its quarantine keep up.
#pragma once

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LIVE_HEAP_FROM_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LIVE_HEAP_FROM_SANITIZER 1
#endif

#ifdef LIVE_HEAP_FROM_SANITIZER
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();  // the sanitizer's runtime
#else
#include <malloc.h>
#endif

namespace telemetry::testing {

inline std::size_t liveHeapBytes()
{
#ifdef LIVE_HEAP_FROM_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

}
