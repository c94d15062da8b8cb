// A monitor that ignores progress and is never canceled: for test runs and loads without a dialog.
#pragma once

#include "panels/SubProgressMonitorImpl.h"

#include <memory>

namespace panels {

class NullProgressMonitorImpl final : public IProgressMonitor {
public:
    void reportProgress(double) override {}
    bool isCanceled() override { return false; }
    std::unique_ptr<IProgressMonitor> createSubMonitor(double share) override
    {
        return std::make_unique<SubProgressMonitorImpl>(*this, 0.0, share);
    }
};

}
