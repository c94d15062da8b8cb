// The global "Harness" of the program's test runs: the functions of the script test drivers (windows, input,
// pictures, responder, workspace, console, time) over the program's own workspace, the run's limit, os.exit ending
// at once, and tavrelLoadCoverage writing the coverage report.
#pragma once

#include "qellua/testing/TestWindows.h"

struct lua_State;

namespace pelisca::testing {

class RunWatchdog;

class Harness {
public:
    // Sets the globals Harness and tavrelLoadCoverage, and replaces os.exit. Harness.setRunningCase(WHERE or nil)
    // names the case the watchdog reports when the limit passes (a case beginning or ending is progress);
    // Harness.shortenLimit(SECONDS) ends the run that many seconds from now, or from its last progress, at the
    // latest; Harness.progressed() tells that the running case goes on, so the limit starts again.
    Harness(lua_State* L, RunWatchdog& watchdog);
    // Closes the windows the tests opened.
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

private:
    qellua::testing::TestWindows windows_;
};

}
