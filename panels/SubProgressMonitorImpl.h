// A monitor for a share of its parent's range: progress f reaches the parent as start + f x share.
#pragma once

#include "panels/BaseProgressMonitorImpl.h"

namespace panels {

class SubProgressMonitorImpl final : public BaseProgressMonitorImpl {
public:
    SubProgressMonitorImpl(IProgressMonitor& parent, double start, double share)
        : parent_(parent), start_(start), share_(share)
    {
    }

    void reportProgress(double fraction) override
    {
        current_ = fraction;
        parent_.reportProgress(start_ + fraction * share_);
    }
    bool isCanceled() override { return parent_.isCanceled(); }

private:
    IProgressMonitor& parent_;
    double start_;
    double share_;
};

inline std::unique_ptr<IProgressMonitor> BaseProgressMonitorImpl::createSubMonitor(double share)
{
    return std::make_unique<SubProgressMonitorImpl>(*this, current_, share);
}

}
