// One buffer per thread, made on the thread's first call.
#include "app/host/SharedCString.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace pelisca {

// Copies the bytes into a heap buffer that each thread allocates once and reuses, so no lock is
// needed.
const char* getCString(const char* text, std::size_t length)
{
    thread_local std::unique_ptr<char[]> buffer;
    if (!buffer)
        buffer = std::make_unique<char[]>(kSharedCStringCapacity);
    // The zero byte needs a place too: 99,999 bytes fit, 100,000 do not.
    if (length < kSharedCStringCapacity) {
        std::memcpy(buffer.get(), text, length);
        buffer[length] = '\0';
    } else {
        std::fputs("getCString - String Too Long\n", stdout);
        std::strcpy(buffer.get(), "String Too Long!!");
    }
    return buffer.get();
}

}
