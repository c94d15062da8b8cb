// The shared queue record: references, appending and taking cargo blocks, waiting for them.
#include "kernel/source/transit/TransitQueueRecord.h"

#include <chrono>
#include <cmath>

namespace kernel::transit {

namespace {

using Clock = std::chrono::steady_clock;

// Called holding the mutex; returns with a block queued, or when the time is up.
void waitForCargo(ZtTransitQueueRecord* record, double timeout)
{
    if (timeout == 0.0) {
        // Waking does not prove that a block is there, as another taker may have emptied the list
        // first, so head is tested again each time.
        while (!record->head)
            waitMilliseconds(&record->condition, 0);
        return;
    }
    // The negated comparison also catches NaN, for which > is false.
    if (!(timeout > 0.0))
        return;
    // A fixed deadline keeps early wakeups from stretching the wait: woken after 30 of 100 ms, the
    // next round waits about 70.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(millisecondsFor(timeout));
    while (!record->head) {
        // Rounding up turns a remainder of 0.4 ms into 1; rounded down it would be 0 and end the
        // wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return;
        waitMilliseconds(&record->condition, static_cast<uint32_t>(left));
    }
}

}

ZtTransitQueueRecord* newQueueRecord(bool moveSemantics)
{
    auto* record = new ZtTransitQueueRecord;
    record->moveSemantics = moveSemantics;
    initConditionLock(&record->condition, &record->mutex);
    return record;
}

void retainQueue(ZtTransitQueueRecord* record)
{
    record->referenceCount.fetch_add(1);
}

void releaseQueue(ZtTransitQueueRecord* record)
{
    // fetch_sub returns the count before the subtraction, so 1 means the last reference is gone.
    // No other handle can reach the list then, and it is walked without the mutex.
    if (record->referenceCount.fetch_sub(1) != 1)
        return;
    CargoBlock* block = record->head;
    if (block)
        reportOrphans(block);
    while (block) {
        // Read before the block is freed, because the link lives inside it.
        CargoBlock* next = block->next;
        releaseCargoBlock(block);
        block = next;
    }
    invalidateConditionLock(&record->condition);
    record->mutex.valid = false;
    delete record;
}

void appendCargo(ZtTransitQueueRecord* record, CargoBlock* block)
{
    ZtMutexScope scope(&record->mutex);
    if (record->tail)
        record->tail->next = block;
    else
        record->head = block;
    record->tail = block;
    record->isEmpty = 0;
    ZtConditionLock_signal(&record->condition);
}

CargoBlock* takeCargo(ZtTransitQueueRecord* record, bool wait, double timeout, HeadCheck check)
{
    ZtMutexScope scope(&record->mutex);
    if (wait)
        waitForCargo(record, timeout);
    CargoBlock* block = record->head;
    if (!block)
        return nullptr;
    // Runs before head changes, so a check that throws leaves the list as it was.
    if (check)
        check(block);
    record->head = block->next;
    if (!record->head) {
        // With a stale tail the next appendCargo would link its block behind one the caller
        // already owns, and head would stay null.
        record->tail = nullptr;
        record->isEmpty = 1;
    }
    block->next = nullptr;
    return block;
}

}
