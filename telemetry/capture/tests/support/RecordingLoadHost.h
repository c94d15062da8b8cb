// Stand-in for the program around a file load: records texts, dialogs and announced runs; cancels when told to.
#pragma once

#include "telemetry/capture/TelemetryFileLoadHost.h"
#include "telemetry/capture/tests/support/RecordingProgressMonitor.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace telemetry::testing {

class RecordingLoadHost final : public TelemetryFileLoadHost {
public:
    // The key's default text.
    std::u16string localize(std::string_view key) override
    {
        localized.emplace_back(key);
        const std::string_view text = key.substr(key.find('=') + 1);
        return std::u16string(text.begin(), text.end());
    }

    std::unique_ptr<panels::IProgressMonitor> createProgressMonitor(const std::u16string& title,
                                                                    const std::u16string& message) override
    {
        titles.push_back(title + u" " + message);
        auto created = std::make_unique<RecordingProgressMonitor>();
        created->canceled = cancel;
        created->cancelAfterReports = cancelAfterReports;
        created->onReport = [this](double fraction) {
            fractions.push_back(fraction);
            if (onReport)
                onReport(fraction);
        };
        monitor = created.get();
        return created;
    }

    // The scripts' processing of the run finishes at once.
    void notifyScriptNewRun(int32_t run, panels::IProgressMonitor& processing) override
    {
        announced.push_back(run);
        processing.reportProgress(1.0);
        if (cancelWhileAnnouncing)
            monitor->canceled = true;
    }

    std::vector<std::string> localized;
    std::vector<std::u16string> titles;
    std::vector<int32_t> announced;
    RecordingProgressMonitor* monitor = nullptr;  // valid during the load only
    std::vector<double> fractions;                // reported to the load's monitor
    bool cancel = false;                          // the monitor starts canceled
    std::size_t cancelAfterReports = 0;           // 0: never
    std::function<void(double)> onReport;
    bool cancelWhileAnnouncing = false;
};

}
