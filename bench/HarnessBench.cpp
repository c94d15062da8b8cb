// The program's unit runs beside the script test runner: one file of 1,000 trivial cases run by
// "pelisca --testtype unit" (offscreen) and by "telemetry-script --app --no-capture scripts/tests/run.lua", and each
// tool with an empty file, so that the start-up can be told from the cases. Median wall time of five runs each;
// prints figures, asserts nothing.
#include "platform/testenv/PrivateFolders.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 5;
constexpr int kCases = 1000;

// The command's median wall time in seconds, -1 when a run failed.
double MedianSeconds(const std::string& command)
{
    std::vector<double> seconds;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            return -1;
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[kRuns / 2];
}

void WriteSuite(const fs::path& folder, int cases)
{
    fs::create_directories(folder);
    std::ofstream(folder / "TrivialTests.lua")
        << "local cases = {}\nfor i = 1, " << cases << " do cases[i] = {i} end\n"
        << "return {{name = \"trivial\", cases = cases, run = function(case) assert(case[1] > 0) end}}\n";
}

void Report(const char* tool, double whole, double empty)
{
    std::printf("%-16s %8.3f s for %d cases, %8.3f s empty, %8.1f us a case\n", tool, whole, kCases, empty,
                (whole - empty) / kCases * 1e6);
}

}

int main()
{
    platform::testenv::PrivateFolders folders;
    const fs::path root = folders.Temp() / "root";
    fs::create_directories(root);
    fs::create_directory_symlink(HARNESS_LUA, root / "lua");
    WriteSuite(root / "trivial", kCases);
    WriteSuite(root / "empty", 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("PELISCA_TEST_ROOT", root.c_str(), 1);
    ::setenv("PELISCA_PORT", "0", 1);
    const std::string quiet = " >/dev/null 2>&1";
    const std::string program = std::string(PELISCA) + " --testtype unit --testsuite ";
    const std::string script = std::string(TELEMETRY_SCRIPT) + " --app --no-capture " + SCRIPT_RUNNER + " ";
    std::printf("median of %d runs, wall time from start to end of the process\n", kRuns);
    Report("pelisca", MedianSeconds(program + "trivial" + quiet), MedianSeconds(program + "empty" + quiet));
    Report("telemetry-script", MedianSeconds(script + (root / "trivial/TrivialTests.lua").string() + quiet),
           MedianSeconds(script + (root / "empty/TrivialTests.lua").string() + quiet));
    return 0;
}
