// A file-load host for benchmarks: no progress shown, no script told of new runs.
#pragma once

#include "telemetry/capture/TelemetryFileLoadHost.h"

#include "panels/NullProgressMonitorImpl.h"

#include <memory>
#include <string>
#include <string_view>

namespace telemetry::bench {

class SilentLoadHost final : public TelemetryFileLoadHost {
public:
    std::u16string localize(std::string_view) override { return u"Opening"; }
    std::unique_ptr<panels::IProgressMonitor> createProgressMonitor(const std::u16string&,
                                                                    const std::u16string&) override
    {
        return std::make_unique<panels::NullProgressMonitorImpl>();
    }
    void notifyScriptNewRun(int32_t, panels::IProgressMonitor&) override {}
};

}
