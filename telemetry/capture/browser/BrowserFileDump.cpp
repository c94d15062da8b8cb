// The text dump of the runs of a browser capture or trace file, as telemetry-dump writes it.
#include "telemetry/capture/browser/BrowserFileDump.h"

#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/capture/PathStrings.h"
#include "telemetry/capture/browser/BrowserFileOpen.h"
#include "telemetry/database/RunList.h"
#include "telemetry/decoding/CaptureDatabaseText.h"

#include "panels/NullProgressMonitorImpl.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace telemetry {

namespace {

// Keeps whether the open reported a file it could not read.
class FailureRecorder final : public MainThreadPumpHandlers {
public:
    void notifyScriptNewRun(std::int32_t) override {}
    void notifyScriptTelemetryListeners(std::int32_t, const char* name, const TelemetryEventValue&) override
    {
        // Wrapped in a view so that == below compares the characters; on the bare pointers it
        // would compare addresses.
        const std::string_view event = name;
        // Once set the flag stays set, so an event that arrives after the failure cannot clear it.
        failed = failed || event == "unparsableTelemetryData" || event == "telemetryFileOpenVersionMismatch";
    }
    std::string requestClientConfigFromScript() override { return {}; }
    void showSeriousErrorDialog() override {}
    void reportLocalizedError(const std::string&) override {}
    void notifyScriptUnitTestException(const std::string&) override {}

    bool failed = false;
};

// A load without dialogs: default texts, a silent monitor, no scripts to tell.
class SilentLoadHost final : public TelemetryFileLoadHost {
public:
    std::u16string localize(std::string_view key) override
    {
        // Keeps what follows the first '='. Without one, find gives npos and npos + 1 wraps to 0,
        // so the whole key is the text: "a=Open" and "Open" both give "Open".
        const std::string_view text = key.substr(key.find('=') + 1);
        return {text.begin(), text.end()};
    }
    std::unique_ptr<panels::IProgressMonitor> createProgressMonitor(const std::u16string&,
                                                                    const std::u16string&) override
    {
        return std::make_unique<panels::NullProgressMonitorImpl>();
    }
    void notifyScriptNewRun(int32_t, panels::IProgressMonitor&) override {}
};

bool endsWith(std::string_view text, std::string_view suffix)
{
    // The size has to be tested first: for a shorter text the subtraction would wrap to a huge
    // position and substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

void dumpRun(int32_t run, bool withHeader, std::ostream& out)
{
    RunGuard guard(static_cast<uint32_t>(run), false);
    // A run that is gone by now leaves no trace in the dump, not even its header.
    if (!guard.run())
        return;
    TelemetryDataBase& database = *guard.run()->database;
    if (withHeader) {
        const char* name = database.strings.getString(database.movieNameId);
        // An id of 0 or a null string prints as an empty name, since streaming a null char pointer
        // is undefined.
        out << "=== run " << run << ": " << (database.movieNameId && name ? name : "") << " ===\n";
    }
    writeCaptureDatabaseText(database, out);
}

}

BrowserFileKind browserFileKind(std::string_view path)
{
    if (endsWith(path, ".rdp"))
        return BrowserFileKind::rdpCapture;
    if (endsWith(path, ".trace"))
        return BrowserFileKind::traceFile;
    return BrowserFileKind::none;
}

int dumpBrowserFile(BrowserFileKind kind, const std::string& path, std::ostream& out)
{
    const auto recorder = std::make_shared<FailureRecorder>();
    // Installed before the open, so that the events it posts find the recorder.
    installMainThreadPumpHandlers(recorder);
    SilentLoadHost host;
    std::vector<int32_t> runs;
    // The reason openTraceFile returns is not used here: a trace with an unfinished end is still
    // dumped up to there, and the result is 0.
    if (kind == BrowserFileKind::traceFile)
        openTraceFile(pathToWideString(path), runs, host);
    else
        openRdpFile(pathToWideString(path), runs, host);
    // Hands the recorder what the open has posted, so it must run before the handlers are removed
    // and `failed` is read.
    drainMainThreadPump();
    installMainThreadPumpHandlers(nullptr);
    if (recorder->failed)
        return 2;
    // Closed runs go before the count is taken, because the count decides on headers: {4, -1, 2}
    // becomes {2, 4} and both get one, {3, -1} leaves a single run without.
    runs.erase(std::remove(runs.begin(), runs.end(), -1), runs.end());
    std::sort(runs.begin(), runs.end());
    for (const int32_t run : runs)
        dumpRun(run, runs.size() > 1, out);
    return 0;
}

}
