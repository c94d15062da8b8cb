// The reader/writer lock of the run list and of each run, on Boost's generic shared mutex.
#include "telemetry/database/ReaderWriterLock.h"

// Boost's POSIX shared mutex lets a writer that lost one race to a returning reader wait behind every
// reader after it; the generic one keeps it ahead of readers that come later.
#include <boost/thread/v2/shared_mutex.hpp>

namespace telemetry {

class ReaderWriterLock::Mutex : public boost::thread_v2::shared_mutex {
};

ReaderWriterLock::ReaderWriterLock() : mutex_(std::make_unique<Mutex>()) {}

ReaderWriterLock::~ReaderWriterLock() = default;

void ReaderWriterLock::lock(bool exclusive)
{
    if (exclusive)
        mutex_->lock();
    else
        mutex_->lock_shared();
}

void ReaderWriterLock::unlock(bool exclusive)
{
    if (exclusive)
        mutex_->unlock();
    else
        mutex_->unlock_shared();
}

}
