// The global "Harness" of the program's test runs: the functions of the script test drivers (windows, input,
// pictures, responder, workspace, console, time) over the program's own workspace, os.exit ending at once, and
// tavrelLoadCoverage writing the coverage report.
#pragma once

#include "qellua/testing/TestWindows.h"

struct lua_State;

namespace pelisca::testing {

class Harness {
public:
    // Sets the globals Harness and tavrelLoadCoverage, and replaces os.exit.
    explicit Harness(lua_State* L);
    // Closes the windows the tests opened.
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

private:
    qellua::testing::TestWindows windows_;
};

}
