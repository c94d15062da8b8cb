// Memory counters of the running process on Linux, from /proc/self; free memory handed back by its allocator.
#include "platform/processmemory/ProcessMemory.h"

#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define PROCESS_MEMORY_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PROCESS_MEMORY_FROM_SANITIZER 1
#endif
#endif

#ifdef PROCESS_MEMORY_FROM_SANITIZER
extern "C" void __sanitizer_purge_allocator();  // the sanitizer's runtime: drains its quarantine, unmaps free pages
#endif

namespace platform {

namespace {

// The value in kB of one "Name:   1234 kB" line of /proc/self/status, 0 when absent.
std::uint64_t statusKilobytes(const std::string& text, const char* name)
{
    const std::string key = std::string("\n") + name + ":";
    const std::size_t at = text.find(key);
    if (at == std::string::npos)
        return 0;
    return std::strtoull(text.c_str() + at + key.size(), nullptr, 10);
}

std::string statusText()
{
    std::ifstream status("/proc/self/status");
    return std::string((std::istreambuf_iterator<char>(status)), std::istreambuf_iterator<char>());
}

}

// Asked after every chunk of a load: read and parsed in place, without the set-up of a stream.
std::uint64_t processWorkingSetSize()
{
    const int file = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 0;
    char text[128];
    const ssize_t length = ::read(file, text, sizeof text - 1);
    ::close(file);
    if (length <= 0)
        return 0;
    text[length] = '\0';
    char* afterTotal = nullptr;
    std::strtoull(text, &afterTotal, 10);
    char* afterResident = nullptr;
    const std::uint64_t residentPages = std::strtoull(afterTotal, &afterResident, 10);
    if (afterResident == afterTotal)
        return 0;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pageSize > 0 ? residentPages * static_cast<std::uint64_t>(pageSize) : 0;
}

std::uint64_t processPeakWorkingSetSize()
{
    return statusKilobytes(statusText(), "VmHWM") * 1024;
}

std::uint64_t processPrivateBytes()
{
    const std::string text = statusText();
    return (statusKilobytes(text, "RssAnon") + statusKilobytes(text, "VmSwap")) * 1024;
}

void releaseFreeMemory()
{
#ifdef PROCESS_MEMORY_FROM_SANITIZER
    __sanitizer_purge_allocator();
#else
    ::malloc_trim(0);
#endif
}

}
