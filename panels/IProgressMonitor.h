// The progress and cancel of a long operation, as the panels show it.
#pragma once

#include <memory>

namespace panels {

class IProgressMonitor {
public:
    IProgressMonitor() = default;
    IProgressMonitor(const IProgressMonitor&) = delete;
    IProgressMonitor& operator=(const IProgressMonitor&) = delete;
    virtual ~IProgressMonitor() = default;

    // `fraction` runs from 0 to 1.
    virtual void reportProgress(double fraction) = 0;
    // True once the user asked to cancel.
    virtual bool isCanceled() = 0;
    // A monitor, owned by the caller, for `share` of this one's range from its current fraction;
    // this monitor must outlive it.
    virtual std::unique_ptr<IProgressMonitor> createSubMonitor(double share) = 0;
};

}
