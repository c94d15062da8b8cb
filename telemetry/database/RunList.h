// The process-wide list of runs, indexed by run id, and its reader/writer lock.
#pragma once

#include "telemetry/database/Run.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace telemetry {

// Lock order: the list lock first, then at most one run's lock. The list lock is taken
// exclusively to add and close runs, shared for everything else.
class RunList {
public:
    explicit RunList(platform::FileOperations& files = platform::systemFileOperations());
    RunList(const RunList&) = delete;
    RunList& operator=(const RunList&) = delete;

    void lock(bool exclusive);
    void unlock(bool exclusive);

    // The ids handed out so far, closed runs' included: ids run from 0 and none is handed out twice. Caller holds
    // the list lock.
    uint32_t size() const;
    // Adds a new run whose id is the current count of ids; the list is unchanged when creating it fails. Caller holds
    // the list lock exclusively.
    uint32_t addRun();
    // The open run with its own lock taken in the requested mode, or null with no run lock held.
    // Caller holds the list lock.
    Run* getRun(uint32_t id, bool exclusive);
    // Whether the run is open. Caller holds the list lock.
    bool isOpen(uint32_t id) const;
    // The ids of the open runs, in order. Caller holds the list lock.
    std::vector<uint32_t> openIds() const;
    // Closes an open run under its exclusive lock and frees it: a closed run keeps nothing, only its id stays used.
    // Caller holds the list lock exclusively, so nobody holds the run but a thread holding its lock alone, which
    // closing waits for.
    void closeRun(uint32_t id);
    void closeAllRuns();
    // How many runs have been closed so far; read without the list lock, by those for whom a closing may change
    // their answer (what the process holds, say).
    uint64_t closedCount() const;

private:
    platform::FileOperations& files_;
    ReaderWriterLock mutex_;
    std::map<uint32_t, std::unique_ptr<Run>> runs_;  // the open runs, by id
    uint32_t nextId_ = 0;
    std::atomic<uint64_t> closed_{0};
};

// The list of the process; it is never destroyed.
RunList& processRunList();

// Takes the process list's lock and returns the list.
RunList& lockRunList(bool exclusive);

// Holds a run list's lock for its lifetime.
class RunListGuard {
public:
    explicit RunListGuard(bool exclusive, RunList& list = processRunList());
    ~RunListGuard();
    RunListGuard(const RunListGuard&) = delete;
    RunListGuard& operator=(const RunListGuard&) = delete;

    RunList& list() const { return list_; }
    bool exclusive() const { return exclusive_; }

private:
    RunList& list_;
    bool exclusive_;
};

// Holds the list lock shared and, when the run is open, the run's lock in the requested mode.
class RunGuard {
public:
    RunGuard(uint32_t id, bool exclusive, RunList& list = processRunList());
    ~RunGuard();
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    Run* run() const { return run_; }
    bool exclusive() const { return exclusive_; }
    bool holdsRun() const { return holdsRun_; }
    // Releases the run lock early; the list lock stays until destruction.
    void releaseRun();
    // Takes the run lock again, in the same mode, after releaseRun: the list lock held meanwhile kept
    // the run open.
    void retakeRun();

private:
    RunListGuard listGuard_;
    Run* run_;
    bool exclusive_;
    bool holdsRun_;
};

// Releases a guard's run lock for its lifetime and takes it back at its end; the list lock stays, so
// the run stays open. For a query's work on its own results, which writers need not wait for.
class RunLockPause {
public:
    explicit RunLockPause(RunGuard& guard) : guard_(guard) { guard_.releaseRun(); }
    ~RunLockPause() { guard_.retakeRun(); }
    RunLockPause(const RunLockPause&) = delete;
    RunLockPause& operator=(const RunLockPause&) = delete;

private:
    RunGuard& guard_;
};

}
