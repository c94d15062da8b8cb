// Thread utilities: a re-entrant mutex and its scope guard, a condition variable bound to a
// mutex, the main thread, one process-wide common mutex and run-once initialisation.
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <cstdint>

struct ZtMutex;
struct ZtConditionLock;

// Null when memory is short. Every operation does nothing on a null or deleted mutex.
ZT_API ZtMutex* ZtMutex_new(void);
ZT_API ZtMutex* ZtMutex_lock(ZtMutex* mutex);
ZT_API void ZtMutex_unlock(ZtMutex* mutex);
ZT_API void ZtMutex_delete(ZtMutex* mutex);

ZT_API ZtConditionLock* ZtConditionLock_new(ZtMutex* mutex);
// The caller holds the mutex. 0 seconds waits without limit, positive times under a millisecond
// wait one, negative or NaN times out at once; 0 when woken, 1 when the wait timed out.
ZT_API int ZtConditionLock_wait(ZtConditionLock* lock, double seconds);
ZT_API void ZtConditionLock_signal(ZtConditionLock* lock);
ZT_API void ZtConditionLock_delete(ZtConditionLock* lock);

// The kernel's number of the thread that called KrInit; 0 before.
ZT_API uint64_t GetMainThreadID(void);
ZT_API int ZtThreadUtils_isCurrentThreadMainThread(void);
ZT_API void ZtThreadUtils_lockCommonMutex(void);
ZT_API void ZtThreadUtils_unlockCommonMutex(void);
// Runs the function once per key, holding the common mutex.
ZT_API void ZtThreadUtils_doOnce(const void* key, void (*function)(void));

// Holds a mutex for its lifetime; a copy holds it once more, so each releases what it took.
class ZtMutexScope {
public:
    explicit ZtMutexScope(ZtMutex* mutex) : mutex_(ZtMutex_lock(mutex)) {}
    ZtMutexScope(const ZtMutexScope& other) : mutex_(ZtMutex_lock(other.mutex_)) {}
    ZtMutexScope& operator=(const ZtMutexScope& other)
    {
        ZtMutex* previous = mutex_;
        mutex_ = ZtMutex_lock(other.mutex_);
        ZtMutex_unlock(previous);
        return *this;
    }
    ~ZtMutexScope() { ZtMutex_unlock(mutex_); }

private:
    ZtMutex* mutex_;
};
