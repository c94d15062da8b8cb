// The program under a private X server running a probe script over a capture.
#pragma once

#include "tools/tests/support/DumpProgram.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace app::testing {

// The probe's own deadline in seconds, within the test's: on a loaded machine a probe takes minutes.
inline const char* const kProbeSeconds = "240";

// Runs the probe script `suite` (a path) over `capture`, the program given the further options; status 77 when no X
// server could start.
inline telemetry::testing::DumpOutcome runProbeScript(const std::string& suite, const std::string& capture,
                                                      const std::vector<std::string>& options = {})
{
    ::setenv("PELISCA_PORT", "0", 1);
    std::vector<std::string> arguments{PELISCA, "--testtype", "probe", "--testsuite", suite, "--testcase", kProbeSeconds};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(capture);
    return telemetry::testing::runProgram(WITH_XVFB, arguments);
}

}
