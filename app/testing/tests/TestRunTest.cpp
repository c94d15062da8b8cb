// The program's test runs end with the status and the report their suites and probes call for.
#include "tools/tests/support/DumpProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

using telemetry::testing::DumpOutcome;

const std::string kRoot = PROFILER_FIXTURES "/root";

// The program offscreen over the fixtures' test root, in the folder of the probes, the run limited in time.
DumpOutcome RunProgram(std::vector<std::string> arguments, const std::string& limit = "120")
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("PELISCA_TEST_ROOT", kRoot.c_str(), 1);
    ::setenv("PELISCA_PORT", "0", 1);
    ::setenv("PELISCA_TEST_TIMEOUT", limit.c_str(), 1);
    // These words go in front of the case's own arguments: sh takes the folder as $0 and PELISCA
    // as the first of "$@". Through exec the program's status comes back unchanged, which the case
    // expecting 7 from exits.lua relies on.
    arguments.insert(arguments.begin(), {"-c", "cd \"$0\" && exec \"$@\"", kRoot + "/probes", PELISCA});
    return telemetry::testing::runProgram("/bin/sh", arguments);
}

// One row of the table below: the arguments to run with and what the run must end with. Fields
// left off at the end of a row take their defaults, so a row that sets only the limit still has to
// write err before it.
struct StatusCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::vector<std::string> arguments;
    int status;
    // Fragments looked for one by one in standard output; their order is not checked, and an empty
    // list checks nothing.
    std::vector<std::string> out;
    std::string err = "";
    // Passed on as PELISCA_TEST_TIMEOUT. Rows about unit suites and their limit lower it to "3",
    // so that a run which hangs ends soon.
    std::string limit = "120";
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in StatusCase's namespace.
// Without it a failure would show the parameter as raw bytes.
void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

class TestRunStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(TestRunStatus, EndsWithItsStatusAndReport)
{
    const StatusCase& c = GetParam();
    const DumpOutcome outcome = RunProgram(c.arguments, c.limit);
    // EXPECT rather than ASSERT, so a wrong status still lets the output checks below report what
    // else differs.
    EXPECT_EQ(outcome.status, c.status) << outcome.out << outcome.err;
    for (const std::string& text : c.out)
        EXPECT_NE(outcome.out.find(text), std::string::npos) << "no \"" << text << "\" in\n" << outcome.out;
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
}

const std::string kGood = kRoot + "/good/AddingTests.lua: ";

// The expected statuses are 0 for a pass, 4 for a failed case, a raised error or an unknown suite,
// 5 for a run that timed out, and 7 for the probe that exits by itself. With a unit suite
// --testcase picks a case, by position ("2") or name ("negative"). The probes that time out keep
// the limit of "120" and pass "1" as --testcase instead. Rows with GoesOn in their name are the
// counterpart: they run under a short limit too, yet must end with 0. The lambda at the end names
// each test after its row, as in Runs/TestRunStatus.EndsWithItsStatusAndReport/AllPass.
INSTANTIATE_TEST_SUITE_P(
    Runs, TestRunStatus,
    ::testing::Values(
        StatusCase{"AllPass", {"--testtype", "unit", "--testsuite", "good"}, 0,
                   {"SKIP " + kRoot + "/good/SkippingTests.lua: skipped: not here\n", "3 passed, 0 failed\n"}},
        StatusCase{"CaseByPosition", {"--testtype", "unit", "--testsuite", "good", "--testcase", "2"}, 0,
                   {"1 passed, 0 failed\n"}},
        StatusCase{"CaseByName", {"--testtype", "unit", "--testsuite", "good", "--testcase", "negative"}, 0,
                   {"1 passed, 0 failed\n"}},
        StatusCase{"OneCaseFails", {"--testtype", "unit", "--testsuite", "failing"}, 4,
                   {"FAIL " + kRoot + "/failing/FailingTests.lua: adds [2]: ", "got 4, expected 5",
                    "2 passed, 1 failed\n"}},
        StatusCase{"ErrorOutsideACase", {"--testtype", "unit", "--testsuite", "outside"}, 4,
                   {"FAIL outside a case: ", "idle listener failed", "1 passed, 1 failed\n"}},
        StatusCase{"ErrorInACallback", {"--testtype", "unit", "--testsuite", "callback"}, 4,
                   {"a listener raises meanwhile: ", "listener failed", "1 passed, 1 failed\n"}},
        StatusCase{"AlertAnsweredAndLogged", {"--testtype", "unit", "--testsuite", "alerts"}, 0,
                   {"alert Unsaved run: Keep it?\n", "1 passed, 0 failed\n"}},
        StatusCase{"NoSuchSuite", {"--testtype", "unit", "--testsuite", "missing"}, 4, {"no such suite"}},
        StatusCase{"SuiteNeverEnds", {"--testtype", "unit", "--testsuite", "never"}, 5, {},
                   "timed out: " + kRoot + "/never/NeverTests.lua: waits for ever", "3"},
        StatusCase{"ProbeReturns", {"--testtype", "probe", "--testsuite", "returns.lua"}, 0, {"probe ran\n"}},
        StatusCase{"ProbeExits", {"--testtype", "probe", "--testsuite", "exits.lua"}, 7, {"before exit\n"}},
        StatusCase{"ProbeRaises", {"--testtype", "probe", "--testsuite", "raises.lua"}, 4,
                   {"before error\n", "error ", "probe failed"}},
        StatusCase{"ProbeOverItsTime", {"--testtype", "probe", "--testsuite", "waits.lua", "--testcase", "1"}, 5, {},
                   "timed out: waits.lua"},
        StatusCase{"SuiteGoesOnPastItsLimit", {"--testtype", "unit", "--testsuite", "going"}, 0,
                   {"4 passed, 0 failed\n"}, "", "3"},
        StatusCase{"ProbeGoesOnPastItsTime",
                   {"--testtype", "probe", "--testsuite", "progresses.lua", "--testcase", "3"}, 0, {"probe ran\n"}},
        StatusCase{"SuiteLoopsWithoutYielding", {"--testtype", "unit", "--testsuite", "busy"}, 5, {},
                   "timed out: " + kRoot + "/busy/BusyTests.lua: loops for ever", "3"},
        StatusCase{"ProbeLoopsWithoutYielding", {"--testtype", "probe", "--testsuite", "loops.lua", "--testcase", "1"},
                   5, {"looping\n"}, "timed out: loops.lua"},
        StatusCase{"ProbeCatchesInItsOwnCoroutines", {"--testtype", "probe", "--testsuite", "owncoroutines.lua"}, 0,
                   {"probe ran\n"}},
        StatusCase{"ProbeRaisesThroughAWrap", {"--testtype", "probe", "--testsuite", "wrapraises.lua"}, 4,
                   {"before\n", "error ", "through the wrap"}}),
    [](const ::testing::TestParamInfo<StatusCase>& param) { return std::string(param.param.name); });

}
