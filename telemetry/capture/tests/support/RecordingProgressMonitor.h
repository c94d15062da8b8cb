// A progress monitor for tests: keeps every fraction reported and cancels when told to.
#pragma once

#include "panels/SubProgressMonitorImpl.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace telemetry::testing {

// Collects the fractions reported to it and becomes canceled after a set number of them. The check
// runs before onReport, so with cancelAfterReports at 3 the third report's callback already sees
// canceled as true. Sub-monitors start from the last recorded fraction and get this object by
// reference, so keep it alive while they are used.
class RecordingProgressMonitor final : public panels::IProgressMonitor {
public:
    void reportProgress(double fraction) override
    {
        fractions.push_back(fraction);
        if (cancelAfterReports != 0 && fractions.size() >= cancelAfterReports)
            canceled = true;
        if (onReport)
            onReport(fraction);
    }
    bool isCanceled() override { return canceled; }
    std::unique_ptr<panels::IProgressMonitor> createSubMonitor(double share) override
    {
        return std::make_unique<panels::SubProgressMonitorImpl>(*this, fractions.empty() ? 0.0 : fractions.back(),
                                                                share);
    }

    std::vector<double> fractions;
    bool canceled = false;
    std::size_t cancelAfterReports = 0;  // 0: never
    std::function<void(double)> onReport;
};

}
