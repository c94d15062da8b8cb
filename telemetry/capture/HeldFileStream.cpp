// Opening a file to be loaded: held, with a close-on-exec copy of its descriptor to read through; a failure told.
#include "telemetry/capture/HeldFileStream.h"

#include "platform/consolelog/ConsoleLog.h"
#include "platform/descriptors/CloseOnExec.h"

#include <cerrno>
#include <string>
#include <system_error>

namespace telemetry {

namespace {

// Opens a file for loading in two steps: it holds the file, then duplicates the descriptor for the
// stream buffer to read and close as its own. Closing the stream therefore leaves the held file
// open. A failure in either step leaves reading at -1 and ends in one report, to the log and the
// host, and a null result.
std::string reasonText(const std::error_code& error)
{
    return error == std::errc::invalid_argument ? "Not a regular file" : error.message();
}

void reportNotOpened(const std::filesystem::path& path, const std::error_code& error, TelemetryFileLoadHost& host)
{
    const std::string reason = reasonText(error);
    platform::WriteConsoleLogLine("Not opened: " + path.string() + ": " + reason);
    host.notOpened(path, reason);
}

}

HeldFileStream::HeldFileStream(platform::HeldFile held, int reading)
    : held_(std::move(held)), buffer_(reading, std::ios::in | std::ios::binary), stream_(&buffer_)
{
}

std::unique_ptr<HeldFileStream> HeldFileStream::open(const std::filesystem::path& path, TelemetryFileLoadHost& host)
{
    std::error_code error;
    platform::HeldFile held = platform::HeldFile::open(path, error);
    const int reading = held.held() ? platform::duplicateCloseOnExec(held.descriptor()) : -1;
    // The duplication leaves its reason in errno, which is copied at once, before another call can
    // overwrite it.
    if (held.held() && reading < 0)
        error.assign(errno, std::system_category());
    if (reading < 0) {
        reportNotOpened(path, error, host);
        return nullptr;
    }
    return std::unique_ptr<HeldFileStream>(new HeldFileStream(std::move(held), reading));
}

}
