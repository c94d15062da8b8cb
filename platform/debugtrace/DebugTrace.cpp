// Debug trace on Linux: the category levels behind a lock, lines through the debug-output channel.
#include "platform/debugtrace/DebugTrace.h"

#include "platform/debugoutput/DebugOutput.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <mutex>

namespace platform {

namespace {

// Levels live in one locked map, and each call that sets one also moves an atomic count. A
// category object compares that count with the one it last saw and takes the lock for a new lookup
// only when they differ. Lines are written without consulting the levels, so callers check first.
struct TraceLevels {
    std::mutex mutex;
    std::map<std::string, int, std::less<>> levels;
    std::atomic<uint32_t> changeCount{0};
};

TraceLevels& traceLevels()
{
    static TraceLevels* levels = new TraceLevels;  // outlives every thread that traces
    return *levels;
}

}

void setTraceLevel(std::string_view category, int level)
{
    TraceLevels& trace = traceLevels();
    std::lock_guard<std::mutex> lock(trace.mutex);
    const auto found = trace.levels.find(category);
    if (found != trace.levels.end())
        found->second = level;
    else
        trace.levels.emplace(std::string(category), level);
    trace.changeCount.fetch_add(1, std::memory_order_release);
}

uint32_t traceChangeCount()
{
    return traceLevels().changeCount.load(std::memory_order_acquire);
}

bool isTraceEnabled(std::string_view category, int level)
{
    TraceLevels& trace = traceLevels();
    std::lock_guard<std::mutex> lock(trace.mutex);
    const auto found = trace.levels.find(category);
    // A category never set is disabled, and so is a level below 1. With 2 stored, levels 1 and 2
    // pass and 3 does not.
    return found != trace.levels.end() && level >= 1 && level <= found->second;
}

void writeTraceLine(std::string_view category, int level, std::string_view text)
{
    std::string line = "<" + std::to_string(::syscall(SYS_gettid)) + "> <";
    line.append(category);
    line += "> <" + std::to_string(level) + "> ";
    line.append(text);
    writeDebugOutputLine(line);
}

bool TraceCategory::enabled()
{
    // The count is read before the lookup: a change that lands in between leaves an older count
    // stored, and the next call looks again.
    const uint32_t count = traceChangeCount();
    if (seenChangeCount_.load(std::memory_order_acquire) != count) {
        enabled_.store(isTraceEnabled(name_, level_), std::memory_order_relaxed);
        seenChangeCount_.store(count, std::memory_order_release);
    }
    return enabled_.load(std::memory_order_relaxed);
}

}
