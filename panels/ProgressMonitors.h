// The progress monitor of a long main-thread operation: until the toolkit's dialog exists, a silent one.
#pragma once

#include "panels/IProgressMonitor.h"

#include <memory>
#include <string>

namespace panels {

// Owned by the caller; the title and message are those a dialog would show.
std::unique_ptr<IProgressMonitor> createProgressMonitor(const std::u16string& title, const std::u16string& message);

}
