// The main-thread pump's handlers and the file loaders' host once the scripts run: everything goes to the script state.
#pragma once

#include "telemetry/capture/MainThreadPumpHandlers.h"
#include "telemetry/capture/TelemetryFileLoadHost.h"

#include <string>

namespace telemetry {

class ScriptPumpHandlers final : public MainThreadPumpHandlers {
public:
    void notifyScriptNewRun(std::int32_t run) override;
    void notifyScriptTelemetryListeners(std::int32_t run, const char* name, const TelemetryEventValue& value) override;
    std::string requestClientConfigFromScript() override;
    void showSeriousErrorDialog() override;
    void reportLocalizedError(const std::string& text) override;
    void notifyScriptUnitTestException(const std::string& text) override;
};

// Texts in their default language until the localiser exists; monitors from the panels. Why a file could not be
// opened is kept for the script that asked for it, which tells the user.
class ScriptFileLoadHost final : public TelemetryFileLoadHost {
public:
    std::u16string localize(std::string_view key) override;
    std::unique_ptr<panels::IProgressMonitor> createProgressMonitor(const std::u16string& title,
                                                                    const std::u16string& message) override;
    void notifyScriptNewRun(int32_t run, panels::IProgressMonitor& monitor) override;
    void notOpened(const std::filesystem::path& file, const std::string& reason) override;

    // The reason the file was not opened; empty when it was.
    const std::string& notOpenedReason() const { return notOpened_; }

private:
    std::string notOpened_;
};

}
