// The process-wide switches of test runs, set from the options on the main thread before any other thread runs.
#pragma once

namespace pelisca {

struct RunFlags {
    // Set by testtype, unittests or luacoverage.
    bool testRun = false;
    // Set by luacoverage.
    bool coverage = false;
};

RunFlags& runFlags();

}
