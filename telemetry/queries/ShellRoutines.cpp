// Stand-ins of the shell's error reports, allocation dump and unit-test flag.
#include "telemetry/queries/ShellRoutines.h"

#include "platform/consolelog/ConsoleLog.h"

#include <atomic>
#include <cstdio>

namespace telemetry {

namespace {

// Counts and logs the shell's error reports and holds the unit-test flag. All state is
// process-wide and atomic, so threads can report and read without a lock. The counters are never
// reset here.
std::atomic<uint32_t> seriousErrors{0};
std::atomic<uint32_t> localizedErrors{0};
std::atomic<bool> unitTestEnvironment{false};

std::string defaultText(const std::string& text)
{
    const std::size_t equals = text.find('=');
    // Both the prefix and an '=' are required: "$$$/a/b=Disk full" gives "Disk full", while "x=1"
    // stays whole.
    return text.rfind("$$$/", 0) == 0 && equals != std::string::npos ? text.substr(equals + 1) : text;
}

}

void ShowSeriousErrorDialog()
{
    // fetch_add returns the previous count, so of several threads reporting at once just one sees
    // 0 and logs.
    if (seriousErrors.fetch_add(1) == 0)
        platform::WriteConsoleLogLine("A serious error occurred; the application may be unstable.");
}

void ReportLocalizedError(const std::string& text)
{
    localizedErrors.fetch_add(1);
    platform::WriteConsoleLogLine(defaultText(text));
}

uint32_t seriousErrorReports()
{
    return seriousErrors.load();
}

uint32_t localizedErrorReports()
{
    return localizedErrors.load();
}

void DumpLuaMallocs()
{
    std::fputs("To use Dump Lua Mallocs, you must #define ENABLE_DUMP_ALLOCATION_INFO.\n", stdout);
    std::fflush(stdout);
}

void setUnitTestEnvironment(bool on)
{
    unitTestEnvironment.store(on);
}

bool isUnitTestEnvironment()
{
    return unitTestEnvironment.load();
}

}
