// Inside the thread utilities: the records, for kernel objects that hold them in place.
#pragma once

#include "kernel/source/threading/ZtThreadUtils.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

struct ZtMutex {
    std::recursive_mutex mutex;
    bool valid = true;
};

struct ZtConditionLock {
    std::condition_variable_any condition;
    ZtMutex* mutex = nullptr;
    bool valid = false;
};

namespace kernel {

// The kernel's number of the calling thread (from 1).
uint64_t currentThreadNumber();
// Part of KrInit: the calling thread becomes the main thread, once.
void recordMainThread();

// The wait for a positive time: whole milliseconds, at least one, at most what waitMilliseconds takes.
uint32_t millisecondsFor(double seconds);

// In-place forms of the condition lock; 0 milliseconds waits without limit.
void initConditionLock(ZtConditionLock* lock, ZtMutex* mutex);
int waitMilliseconds(ZtConditionLock* lock, uint32_t milliseconds);
void invalidateConditionLock(ZtConditionLock* lock);

}
