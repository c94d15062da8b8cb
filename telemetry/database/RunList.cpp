// Run list, its guards and the run lock discipline.
#include "telemetry/database/RunList.h"

#include <exception>

namespace telemetry {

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
    return static_cast<uint32_t>(runs_.size());
}

uint32_t RunList::addRun()
{
    const uint32_t id = size();
    auto run = std::make_unique<Run>(id, files_);
    runs_.push_back(std::move(run));
    return id;
}

Run* RunList::getRun(uint32_t id, bool exclusive)
{
    if (id >= size())
        return nullptr;
    Run* run = runs_[id].get();
    if (!run->isOpen())
        return nullptr;
    run->lock(exclusive);
    if (!run->isOpen()) {  // closed while we waited
        run->unlock(exclusive);
        return nullptr;
    }
    return run;
}

void RunList::closeRun(uint32_t id)
{
    if (id >= size() || !runs_[id]->isOpen())
        return;
    Run& run = *runs_[id];
    run.lock(true);
    try {
        if (run.isOpen())
            run.close();
    } catch (...) {
        run.unlock(true);
        throw;
    }
    run.unlock(true);
}

void RunList::closeAllRuns()
{
    for (uint32_t id = 0; id < size(); ++id)
        closeRun(id);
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
