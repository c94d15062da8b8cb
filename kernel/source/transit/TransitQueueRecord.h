// Inside the transit queues: the record that every handle on one queue shares, counted by
// reference, with its list of cargo blocks under a mutex and a condition signalled on appends.
#pragma once

#include "kernel/source/threading/ThreadInternals.h"
#include "kernel/source/transit/CargoFormat.h"
#include "kernel/source/transit/ZtTransitQueue.h"

#include <atomic>
#include <cstdint>

struct ZtTransitQueueRecord {
    int32_t moveSemantics;  // the default of enqueue
    std::atomic<int32_t> isEmpty{1};
    ZtMutex mutex;
    std::atomic<int32_t> referenceCount{1};
    kernel::transit::CargoBlock* tail = nullptr;
    kernel::transit::CargoBlock* head = nullptr;
    ZtConditionLock condition;
};

namespace kernel::transit {

// A record with one reference.
ZtTransitQueueRecord* newQueueRecord(bool moveSemantics);
void retainQueue(ZtTransitQueueRecord* record);
// The last release reports the cargo left as orphaned, then frees it and the record.
void releaseQueue(ZtTransitQueueRecord* record);

void appendCargo(ZtTransitQueueRecord* record, CargoBlock* block);
// Checks the first block before it is taken; may throw to leave it queued.
using HeadCheck = void (*)(const CargoBlock* head);
// Takes the first block; null when there is none, at once or (waiting) when the timeout ran out.
// The timeout bounds the whole wait: 0 waits without limit, negative or NaN not at all.
CargoBlock* takeCargo(ZtTransitQueueRecord* record, bool wait, double timeout, HeadCheck check = nullptr);

// Writes "Objects orphaned in transit queue" and each value of the list to standard error.
void reportOrphans(const CargoBlock* head);

}
