// Thread utilities over the standard library's locks.
#include "kernel/source/threading/ThreadInternals.h"

#include "kernel/source/lua_native_interface/ProgramErrors.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <new>
#include <vector>

namespace {

// Wraps the standard recursive mutex and condition variable in handles that may be null or
// invalid, numbers the threads and keeps one common mutex. Lock, unlock, wait and signal first ask
// isUsable and do nothing when it refuses; a condition lock is usable only while its mutex is.
// recordMainThread stores the caller's number here, and the main-thread test compares with it.
std::atomic<uint64_t> sMainThread{0};

bool isUsable(const ZtMutex* mutex)
{
    return mutex && mutex->valid;
}

bool isUsable(const ZtConditionLock* lock)
{
    return lock && lock->valid && isUsable(lock->mutex);
}

// Made on first use and never destroyed, so threads may use it until the process ends.
ZtMutex* commonMutex()
{
    static ZtMutex* mutex = new ZtMutex;
    return mutex;
}

// Used with the common mutex held, which guards both the search and the insertion.
std::vector<const void*>& runOnceKeys()
{
    static auto* keys = new std::vector<const void*>;
    return *keys;
}

}

namespace kernel {

uint64_t currentThreadNumber()
{
    // Each thread takes a number on its first call and keeps it. Counting from 1 leaves 0 free to
    // mean that no main thread is recorded.
    static std::atomic<uint64_t> next{1};
    thread_local const uint64_t number = next++;
    return number;
}

void recordMainThread()
{
    ZT_REQUIRE(sMainThread == 0L);
    sMainThread = currentThreadNumber();
}

uint32_t millisecondsFor(double seconds)
{
    // The cap comes before the cast, since converting a double beyond the range of uint32_t is
    // undefined. The floor of 1 matters because waitMilliseconds takes 0 as no limit: 0.0004
    // seconds truncates to 0 and becomes 1.
    const double milliseconds = std::min(std::trunc(seconds * 1000.0), double(UINT32_MAX));
    return std::max<uint32_t>(1, static_cast<uint32_t>(milliseconds));
}

void initConditionLock(ZtConditionLock* lock, ZtMutex* mutex)
{
    lock->mutex = mutex;
    lock->valid = true;
}

int waitMilliseconds(ZtConditionLock* lock, uint32_t milliseconds)
{
    if (!isUsable(lock))
        return 0;
    if (milliseconds == 0) {
        // The wait unlocks the mutex one level only, so the caller must hold it exactly once for
        // another thread to get in and signal.
        lock->condition.wait(lock->mutex->mutex);
        return 0;
    }
    const auto status = lock->condition.wait_for(lock->mutex->mutex, std::chrono::milliseconds(milliseconds));
    // A wake-up without a signal also gives 0, so callers must test their own condition again.
    return status == std::cv_status::timeout ? 1 : 0;
}

void invalidateConditionLock(ZtConditionLock* lock)
{
    lock->valid = false;
}

}

ZtMutex* ZtMutex_new(void)
{
    return new (std::nothrow) ZtMutex;
}

ZtMutex* ZtMutex_lock(ZtMutex* mutex)
{
    if (isUsable(mutex))
        mutex->mutex.lock();
    // Returned even when nothing was locked, which lets ZtMutexScope lock and store it in one
    // expression.
    return mutex;
}

void ZtMutex_unlock(ZtMutex* mutex)
{
    if (isUsable(mutex))
        mutex->mutex.unlock();
}

void ZtMutex_delete(ZtMutex* mutex)
{
    if (!mutex)
        return;
    mutex->valid = false;
    delete mutex;
}

ZtConditionLock* ZtConditionLock_new(ZtMutex* mutex)
{
    auto* lock = new (std::nothrow) ZtConditionLock;
    if (lock)
        kernel::initConditionLock(lock, mutex);
    return lock;
}

int ZtConditionLock_wait(ZtConditionLock* lock, double seconds)
{
    if (!isUsable(lock))
        return 0;
    if (seconds == 0.0)
        return kernel::waitMilliseconds(lock, 0);
    // Written as a negation because comparisons with NaN are false, which sends NaN here too.
    if (!(seconds > 0.0))
        return 1;
    return kernel::waitMilliseconds(lock, kernel::millisecondsFor(seconds));
}

void ZtConditionLock_signal(ZtConditionLock* lock)
{
    if (isUsable(lock))
        lock->condition.notify_one();
}

void ZtConditionLock_delete(ZtConditionLock* lock)
{
    if (!lock)
        return;
    kernel::invalidateConditionLock(lock);
    delete lock;
}

uint64_t GetMainThreadID(void)
{
    return sMainThread;
}

int ZtThreadUtils_isCurrentThreadMainThread(void)
{
    return sMainThread != 0 && sMainThread == kernel::currentThreadNumber();
}

void ZtThreadUtils_lockCommonMutex(void)
{
    ZtMutex_lock(commonMutex());
}

void ZtThreadUtils_unlockCommonMutex(void)
{
    ZtMutex_unlock(commonMutex());
}

// The key is recorded before the function runs, so a nested call with it does nothing.
void ZtThreadUtils_doOnce(const void* key, void (*function)(void))
{
    // Held while the function runs, so another thread with the same key returns only after the
    // work has ended.
    ZtMutexScope scope(commonMutex());
    std::vector<const void*>& keys = runOnceKeys();
    if (std::find(keys.begin(), keys.end(), key) != keys.end())
        return;
    keys.push_back(key);
    if (function)
        function();
}
