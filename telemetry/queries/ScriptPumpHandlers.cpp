// Pump handlers and the file-load host over the script notifications and the shell's routines.
#include "telemetry/queries/ScriptPumpHandlers.h"

#include "telemetry/queries/ScriptNotifications.h"

#include "app/host/ErrorReports.h"
#include "panels/ProgressMonitors.h"

#include "platform/unicode/Utf16.h"

namespace telemetry {

// Forwards the callbacks of the main-thread pump and of the file loaders to the free functions
// that call the scripts, the panels and the shell. The calls are qualified with their namespace on
// purpose: an unqualified call would find the member of the same name first. The only state is the
// reason of the last failed opening, kept by the file-load host.
void ScriptPumpHandlers::notifyScriptNewRun(std::int32_t run)
{
    // The pump has no monitor to lend, so the script receives nil in its place.
    telemetry::notifyScriptNewRun(run, nullptr);
}

void ScriptPumpHandlers::notifyScriptTelemetryListeners(std::int32_t run, const char* name,
                                                        const TelemetryEventValue& value)
{
    telemetry::notifyScriptTelemetryListeners(run, name, value);
}

std::string ScriptPumpHandlers::requestClientConfigFromScript()
{
    return telemetry::requestClientConfigFromScript();
}

void ScriptPumpHandlers::showSeriousErrorDialog()
{
    pelisca::ShowSeriousErrorDialog();
}

void ScriptPumpHandlers::reportLocalizedError(const std::string& text)
{
    pelisca::ReportLocalizedError(text);
}

void ScriptPumpHandlers::notifyScriptUnitTestException(const std::string& text)
{
    telemetry::notifyScriptUnitTestException(text);
}

std::u16string ScriptFileLoadHost::localize(std::string_view key)
{
    // Only the first '=' splits the string: "a=b=c" gives "b=c", and a key without '=' is shown
    // whole.
    const std::size_t equals = key.find('=');
    return platform::utf8ToUtf16(equals == std::string_view::npos ? key : key.substr(equals + 1));
}

std::unique_ptr<panels::IProgressMonitor> ScriptFileLoadHost::createProgressMonitor(const std::u16string& title,
                                                                                    const std::u16string& message)
{
    return panels::createProgressMonitor(title, message);
}

void ScriptFileLoadHost::notifyScriptNewRun(int32_t run, panels::IProgressMonitor& monitor)
{
    telemetry::notifyScriptNewRun(run, &monitor);
}

void ScriptFileLoadHost::notOpened(const std::filesystem::path& /*file*/, const std::string& reason)
{
    // A later failure replaces the earlier reason.
    notOpened_ = reason;
}

}
