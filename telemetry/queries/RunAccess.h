// How the native script libraries reach runs: the run of argument 1 or the run list, locked for one call.
#pragma once

#include "telemetry/database/RunList.h"

#include <cstdint>
#include <optional>

struct lua_State;

namespace telemetry {

// The list lock, taken for one library call. A call made while this thread already holds a lock
// through the libraries (script code run from inside a locked call) raises a script error instead
// of waiting for itself.
class ScriptListGuard {
public:
    ScriptListGuard(lua_State* L, bool exclusive, RunList& list = processRunList());
    ~ScriptListGuard();
    ScriptListGuard(const ScriptListGuard&) = delete;
    ScriptListGuard& operator=(const ScriptListGuard&) = delete;

    RunList& list() const { return guard_->list(); }

private:
    std::optional<RunListGuard> guard_;
};

// The list shared and the run whose id is argument 1, in the requested mode. Argument 1 is read
// before any lock is taken; an id that names no open run leaves run() null with only the list held.
class ScriptRunGuard {
public:
    ScriptRunGuard(lua_State* L, bool exclusive, RunList& list = processRunList());
    // The run of a known id.
    ScriptRunGuard(lua_State* L, uint32_t id, bool exclusive, RunList& list = processRunList());
    ~ScriptRunGuard();
    ScriptRunGuard(const ScriptRunGuard&) = delete;
    ScriptRunGuard& operator=(const ScriptRunGuard&) = delete;

    Run* run() const { return guard_ ? guard_->run() : nullptr; }
    // Releases the run and the list before the call ends.
    void release();
    // Releases the run's lock until the pause ends, the list kept; needs an open run.
    RunLockPause pauseRun() { return RunLockPause(*guard_); }

private:
    std::optional<RunGuard> guard_;
};

// The run shared for native code that the toolkit calls outside the libraries' calls, which must not
// raise: run() is null when the run is closed or this thread holds a lock through the libraries already.
class QuietRunHold {
public:
    explicit QuietRunHold(uint32_t id, RunList& list = processRunList());
    ~QuietRunHold();
    QuietRunHold(const QuietRunHold&) = delete;
    QuietRunHold& operator=(const QuietRunHold&) = delete;

    Run* run() const { return guard_ ? guard_->run() : nullptr; }
    // Nothing was taken because this thread holds a lock through the libraries.
    bool refused() const { return !guard_; }

private:
    std::optional<RunGuard> guard_;
};

// Raises the script error of a nested lock when this thread holds a lock through the libraries:
// for library calls whose work locks the list or a run out of sight.
void refuseNestedLock(lua_State* L);

// Argument 1 as a run id; ids outside the list's range become one no list holds.
uint32_t checkRunId(lua_State* L);

// The one nil that a run function gives for an id without an open run.
int pushNoRun(lua_State* L);

// The calling pattern of the run functions: body(run) pushes its results and returns their count;
// without an open run under the id it is one nil.
template <typename Body>
int withRun(lua_State* L, bool exclusive, Body body)
{
    ScriptRunGuard guard(L, exclusive);
    if (!guard.run())
        return pushNoRun(L);
    return body(*guard.run());
}

}
