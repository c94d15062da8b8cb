// The progress monitor of a long main-thread operation: the program's dialog, or a silent one.
#pragma once

#include "panels/IProgressMonitor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace panels {

using ProgressMonitorFactory =
    std::function<std::unique_ptr<IProgressMonitor>(const std::u16string& title, const std::u16string& message)>;

// Owned by the caller; the title and message are those a dialog shows. The null monitor while no factory is set.
std::unique_ptr<IProgressMonitor> createProgressMonitor(const std::u16string& title, const std::u16string& message);
// The program sets its dialog's factory outside test runs; an empty one restores the null monitor.
void setProgressMonitorFactory(ProgressMonitorFactory factory);

// A fraction in millionths as a dialog shows it: clamped to 0..1 (NaN as 0), then truncated.
uint32_t progressMillionths(double fraction);

}
