// The monitors that keep the fraction last reported to them, from which their sub-monitors start.
#pragma once

#include "panels/IProgressMonitor.h"

#include <memory>

// createSubMonitor is defined with SubProgressMonitorImpl.

namespace panels {

class BaseProgressMonitorImpl : public IProgressMonitor {
public:
    std::unique_ptr<IProgressMonitor> createSubMonitor(double share) override;

protected:
    double current_ = 0;
};

}
