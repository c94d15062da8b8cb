// A monitor for a share of its parent's range: progress f reaches the parent as start + f x share.
#pragma once

#include "panels/IProgressMonitor.h"

#include <memory>

namespace panels {

class SubProgressMonitorImpl final : public IProgressMonitor {
public:
    SubProgressMonitorImpl(IProgressMonitor& parent, double start, double share)
        : parent_(parent), start_(start), share_(share)
    {
    }

    void reportProgress(double fraction) override
    {
        fraction_ = fraction;
        parent_.reportProgress(start_ + fraction * share_);
    }
    bool isCanceled() override { return parent_.isCanceled(); }
    std::unique_ptr<IProgressMonitor> createSubMonitor(double share) override
    {
        return std::make_unique<SubProgressMonitorImpl>(*this, fraction_, share);
    }

private:
    IProgressMonitor& parent_;
    double start_;
    double share_;
    double fraction_ = 0;
};

}
