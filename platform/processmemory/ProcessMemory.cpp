// Memory counters of the running process on Linux, from /proc/self.
#include "platform/processmemory/ProcessMemory.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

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

std::uint64_t processWorkingSetSize()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t totalPages = 0;
    std::uint64_t residentPages = 0;
    if (!(statm >> totalPages >> residentPages))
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

}
