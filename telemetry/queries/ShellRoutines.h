// The application shell's routines that the script libraries call, standing in until the shell exists.
#pragma once

#include <cstdint>
#include <string>

namespace telemetry {

// The serious-error report: logged once per process, counted every time.
void ShowSeriousErrorDialog();
// A "$$$/key=default" message: its default text is logged and counted.
void ReportLocalizedError(const std::string& text);
uint32_t seriousErrorReports();
uint32_t localizedErrorReports();

// Lua allocation tracking is not built in; says so on standard output.
void DumpLuaMallocs();

// Set by the start-up of unit-test runs; FeedHandler's test exceptions reach the scripts only then.
void setUnitTestEnvironment(bool on);
bool isUnitTestEnvironment();

}
