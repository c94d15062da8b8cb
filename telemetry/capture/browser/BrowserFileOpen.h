// Opening browser capture files (".rdp") and trace files (".trace") as runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace panels {
class IProgressMonitor;
}

namespace telemetry {

// Tells the scripts of a run loaded from a file; its processing continues the load's progress on
// `monitor`.
using LoadedRunAnnouncement = std::function<void(int32_t run, panels::IProgressMonitor& monitor)>;

// Each appends to `runs` the indices of the runs loaded and announced; a run closed after loading
// (canceled, or a trace thread without spans) stays in the list as -1. The first half of
// `monitor` follows the reading, the second the announcements.
void openRdpFile(const std::filesystem::path& path, std::vector<int32_t>& runs, panels::IProgressMonitor& monitor,
                 const LoadedRunAnnouncement& announce);
void openTraceFile(const std::filesystem::path& path, std::vector<int32_t>& runs, panels::IProgressMonitor& monitor,
                   const LoadedRunAnnouncement& announce);

}
