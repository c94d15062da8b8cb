// Process-wide switches for tests of the software device: failed creation, adapter ids, caps and a call log.
#include "platform/d3d9/TestHooks.h"

#include <mutex>
#include <utility>

namespace d3d9sw {

namespace {

// Keeps one set of test switches and one call log for the process, both behind a single mutex.
// Readers get copies, so hooks set later do not change what a caller already took.
struct Shared {
    std::mutex mutex;
    TestHooks hooks;
    std::vector<std::string> log;
};

Shared& shared()
{
    // Built on first use, so callers need no set-up order.
    static Shared instance;
    return instance;
}

}

void setTestHooks(TestHooks hooks)
{
    std::lock_guard<std::mutex> lock(shared().mutex);
    shared().hooks = std::move(hooks);
}

void resetTestHooks()
{
    std::lock_guard<std::mutex> lock(shared().mutex);
    shared().hooks = TestHooks();
    shared().log.clear();
}

TestHooks currentTestHooks()
{
    std::lock_guard<std::mutex> lock(shared().mutex);
    return shared().hooks;
}

void appendCallLog(std::string line)
{
    std::lock_guard<std::mutex> lock(shared().mutex);
    shared().log.push_back(std::move(line));
}

std::vector<std::string> takeCallLog()
{
    std::lock_guard<std::mutex> lock(shared().mutex);
    // Empties the log in the same step, so no line is handed out twice.
    return std::exchange(shared().log, {});
}

}
