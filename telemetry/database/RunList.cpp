// Run list, its guards and the run lock discipline.
#include "telemetry/database/RunList.h"

#include <exception>
#include <limits>
#include <stdexcept>

namespace telemetry {

// Keeps runs in a map by id and hands them out under two levels of locking. Lookups need the list
// lock at least shared, and getRun then also takes the lock of the run it found. Apart from lock
// and unlock, the list's methods leave the list lock to the caller, who usually holds it through a
// guard whose destructor releases it.
RunList::RunList(platform::FileOperations& files) : files_(files) {}

void RunList::lock(bool exclusive)
{
    mutex_.lock(exclusive);
}

void RunList::unlock(bool exclusive)
{
    mutex_.unlock(exclusive);
}

uint32_t RunList::size() const
{
    return nextId_;
}

// The last id given is 2147483646: at 2147483647 the call throws before touching the map.
uint32_t RunList::addRun()
{
    // Scripts and events carry ids as signed 32-bit numbers.
    if (nextId_ == uint32_t(std::numeric_limits<int32_t>::max()))
        throw std::length_error("no run id is left");
    const uint32_t id = nextId_;
    runs_.emplace(id, std::make_unique<Run>(id, files_));
    // Advancing last leaves the id for the next call if creating or inserting the run throws.
    ++nextId_;
    return id;
}

Run* RunList::getRun(uint32_t id, bool exclusive)
{
    const auto found = runs_.find(id);
    if (found == runs_.end())
        return nullptr;
    Run* run = found->second.get();
    if (!run->isOpen())
        return nullptr;
    run->lock(exclusive);
    if (!run->isOpen()) {  // closed while we waited
        run->unlock(exclusive);
        return nullptr;
    }
    return run;
}

bool RunList::isOpen(uint32_t id) const
{
    const auto found = runs_.find(id);
    return found != runs_.end() && found->second->isOpen();
}

std::vector<uint32_t> RunList::openIds() const
{
    std::vector<uint32_t> ids;
    ids.reserve(runs_.size());
    for (const auto& [id, run] : runs_)
        if (run->isOpen())
            ids.push_back(id);
    return ids;
}

void RunList::closeRun(uint32_t id)
{
    const auto found = runs_.find(id);
    if (found == runs_.end())
        return;
    // Taking ownership before erasing keeps the run alive while it closes. If close throws, the
    // entry is already gone and the run is freed uncounted.
    std::unique_ptr<Run> run = std::move(found->second);
    runs_.erase(found);
    run->lock(true);
    try {
        if (run->isOpen())
            run->close();
    } catch (...) {
        run->unlock(true);
        throw;
    }
    run->unlock(true);
    run.reset();  // counted once what it held is freed
    // Pairs with the acquire load in closedCount: a reader seeing the new count also sees the
    // freeing done.
    closed_.fetch_add(1, std::memory_order_release);
}

void RunList::closeAllRuns()
{
    while (!runs_.empty())
        closeRun(runs_.begin()->first);
}

uint64_t RunList::closedCount() const
{
    return closed_.load(std::memory_order_acquire);
}

RunList& processRunList()
{
    static RunList* list = new RunList;  // outlives every thread that uses it
    return *list;
}

RunList& lockRunList(bool exclusive)
{
    RunList& list = processRunList();
    list.lock(exclusive);
    return list;
}

RunListGuard::RunListGuard(bool exclusive, RunList& list) : list_(list), exclusive_(exclusive)
{
    list_.lock(exclusive_);
}

RunListGuard::~RunListGuard()
{
    list_.unlock(exclusive_);
}

// listGuard_ is declared first, so the list is locked before getRun searches it and unlocked after
// the run.
RunGuard::RunGuard(uint32_t id, bool exclusive, RunList& list)
    : listGuard_(false, list), run_(list.getRun(id, exclusive)), exclusive_(exclusive), holdsRun_(run_ != nullptr)
{
}

RunGuard::~RunGuard()
{
    releaseRun();
}

void RunGuard::releaseRun()
{
    // The flag keeps the destructor from unlocking again after an early release.
    if (holdsRun_)
        run_->unlock(exclusive_);
    holdsRun_ = false;
}

void RunGuard::retakeRun()
{
    if (run_ && !holdsRun_)
        run_->lock(exclusive_);
    holdsRun_ = run_ != nullptr;
}

}
