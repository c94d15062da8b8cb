// The loader of browser capture files (".rdp"): each record's message fed to the browser message targets of one new run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <vector>

namespace panels {
class IProgressMonitor;
}

namespace telemetry {

class WebkitClientHandler;

// A browser file the loader cannot read: the file's name and the reason go to standard error after the event's name,
// and "unparsableTelemetryData" is posted for run -1 with the file's name.
void reportUnparsableBrowserFile(const std::filesystem::path& path, const std::string& reason);

class TelemetryLoader {
public:
    TelemetryLoader() = default;
    TelemetryLoader(const TelemetryLoader&) = delete;
    TelemetryLoader& operator=(const TelemetryLoader&) = delete;
    virtual ~TelemetryLoader() = default;

    // Reads the header; a wrong one is reported ("unparsableTelemetryData" for run -1) and refused.
    virtual bool checkHeader(std::istream& in, const std::filesystem::path& path);
    // Reads the rest of the file into new runs and returns their indices. A file that breaks the
    // format raises UnparsableTelemetryData; the runs made for it are closed first.
    virtual std::vector<int32_t> load(std::istream& in, panels::IProgressMonitor& monitor, uint64_t size,
                                      const std::filesystem::path& path);

private:
    void readRecords(std::istream& in, WebkitClientHandler& handler, panels::IProgressMonitor& monitor,
                     uint64_t size, uint32_t run);
};

}
