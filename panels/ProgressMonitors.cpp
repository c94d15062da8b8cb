// Progress monitors: the null monitor serves every operation until the toolkit's progress dialog exists.
#include "panels/ProgressMonitors.h"

#include "panels/NullProgressMonitorImpl.h"

namespace panels {

std::unique_ptr<IProgressMonitor> createProgressMonitor(const std::u16string&, const std::u16string&)
{
    return std::make_unique<NullProgressMonitorImpl>();
}

}
