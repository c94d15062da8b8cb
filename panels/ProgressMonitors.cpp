// Progress monitors: the installed factory or the null monitor, sub-monitors, and fractions as millionths.
#include "panels/ProgressMonitors.h"

#include "panels/NullProgressMonitorImpl.h"

#include <cmath>

namespace panels {

namespace {

// Hands out the installed factory's monitor or a silent one, and turns fractions into whole
// millionths; the factory lives in one function-local static.
ProgressMonitorFactory& installedFactory()
{
    static ProgressMonitorFactory factory;
    return factory;
}

}

std::unique_ptr<IProgressMonitor> createProgressMonitor(const std::u16string& title, const std::u16string& message)
{
    if (const ProgressMonitorFactory& factory = installedFactory())
        return factory(title, message);
    return std::make_unique<NullProgressMonitorImpl>();
}

void setProgressMonitorFactory(ProgressMonitorFactory factory) { installedFactory() = std::move(factory); }

uint32_t progressMillionths(double fraction)
{
    // Negated so that NaN, which fails every comparison, gives 0 too.
    if (!(fraction > 0))
        return 0;
    if (fraction >= 1)
        return 1000000;
    // 0.9999999 gives 999999: truncation does not round up to complete.
    return static_cast<uint32_t>(std::floor(fraction * 1000000.0));
}

}
