// What a file load asks of the rest of the program: localised texts, a progress monitor, the scripts' new-run call.
#pragma once

#include "panels/IProgressMonitor.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace telemetry {

class TelemetryFileLoadHost {
public:
    virtual ~TelemetryFileLoadHost() = default;

    // The text of a "$$$/path=default" key in the user's language.
    virtual std::u16string localize(std::string_view key) = 0;
    // A progress dialog titled "<title> <message>" with a Cancel button, or a silent monitor.
    virtual std::unique_ptr<panels::IProgressMonitor> createProgressMonitor(const std::u16string& title,
                                                                            const std::u16string& message) = 0;
    // Tells the scripts of the new run; their processing continues the load's progress on `monitor`.
    virtual void notifyScriptNewRun(int32_t run, panels::IProgressMonitor& monitor) = 0;
    // The file could not be opened, for the reason given (the console log has it already): a host that speaks to the
    // user tells it.
    virtual void notOpened(const std::filesystem::path& /*file*/, const std::string& /*reason*/) {}
};

// The progress monitor of opening `file`, titled "Opening" and the file's name; canceled by the user's Cancel and by
// a signal asking the program to end.
std::unique_ptr<panels::IProgressMonitor> createOpeningMonitor(TelemetryFileLoadHost& host,
                                                               const std::filesystem::path& file);

}
