// The reader/writer lock of the run list and of each run.
#pragma once

#include <memory>

namespace telemetry {

// Shared and exclusive modes, waits without a time limit. A writer that waits holds back readers that
// come after it until it has had its turn, also readers that held the lock before and come back.
class ReaderWriterLock {
public:
    ReaderWriterLock();
    ~ReaderWriterLock();
    ReaderWriterLock(const ReaderWriterLock&) = delete;
    ReaderWriterLock& operator=(const ReaderWriterLock&) = delete;

    void lock(bool exclusive);
    void unlock(bool exclusive);

private:
    class Mutex;
    std::unique_ptr<Mutex> mutex_;
};

}
