// A monitor that ignores progress and is never canceled: for test runs and loads without a dialog.
#pragma once

#include "panels/SubProgressMonitorImpl.h"

namespace panels {

// Its fraction stays 0, so its sub-monitors all start at 0.
class NullProgressMonitorImpl final : public BaseProgressMonitorImpl {
public:
    void reportProgress(double) override {}
    bool isCanceled() override { return false; }
};

}
