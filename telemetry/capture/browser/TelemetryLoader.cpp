// The loader of browser capture files (".rdp"): each record's message fed to the browser message targets of one new run.
#include "telemetry/capture/browser/TelemetryLoader.h"

#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/capture/RunBuilderAttachment.h"
#include "telemetry/capture/browser/BrowserRun.h"
#include "telemetry/capture/browser/RdpFormat.h"
#include "telemetry/capture/browser/WebkitClientHandler.h"
#include "telemetry/database/RunList.h"
#include "telemetry/database/TelemetryExceptions.h"

#include "panels/IProgressMonitor.h"

#include <array>
#include <iostream>
#include <string>

namespace telemetry {

namespace {

// Reads the next record's message; false at the end of the file. A broken record, or one longer than the
// `remaining` bytes of the file, raises UnparsableTelemetryData.
bool readRecord(std::istream& in, uint64_t size, uint64_t& remaining, std::string& message)
{
    // Reads the marker and length in one go. The array is zeroed, but a short read is caught by
    // the byte count below, so the zeroes are not taken for a header.
    std::array<uint8_t, rdpRecordHeaderSize> header{};
    in.read(reinterpret_cast<char*>(header.data()), header.size());
    const auto got = static_cast<std::size_t>(in.gcount());
    // No byte at all means the last record ended exactly at the end of the file, the normal way
    // out. Even one byte of a header that is not complete counts as a broken file.
    if (got == 0)
        return false;
    // `remaining` has not yet been lowered for this header, so the message gives the offset at
    // which the broken record starts.
    if (got < header.size() || header[0] != rdpRecordMarker)
        throw UnparsableTelemetryData("the browser capture has a broken record header after "
                                      + std::to_string(size - remaining) + " bytes");
    // Clamped at zero because the subtraction is unsigned: should the stream give more bytes than
    // `size` promised, it would otherwise wrap to a huge value and the length check below would
    // let everything pass.
    remaining = remaining > header.size() ? remaining - header.size() : 0;
    const uint32_t length = rdpRecordLength(header);
    // Both limits are tested before `resize`, so a damaged length field cannot cause a large
    // allocation. With 10 bytes remaining, a length of 12 goes straight to the throw at the end.
    if (length > maxBrowserMessageSize)
        throw UnparsableTelemetryData("a browser capture record of " + std::to_string(length)
                                      + " bytes exceeds the limit of " + std::to_string(maxBrowserMessageSize));
    if (length <= remaining) {
        message.resize(length);
        // A read that fails although the length fitted falls through to the same error as a record
        // that is too long.
        if (in.read(message.data(), length)) {
            remaining -= length;
            return true;
        }
    }
    throw UnparsableTelemetryData("the browser capture ends inside a record of " + std::to_string(length) + " bytes");
}

}

void reportUnparsableBrowserFile(const std::filesystem::path& path, const std::string& reason)
{
    std::cerr << "unparsableTelemetryData: " << path.string() << ": " << reason << std::endl;
    postTelemetryEventWithText(-1, "unparsableTelemetryData", path.string());
}

bool TelemetryLoader::checkHeader(std::istream& in, const std::filesystem::path& path)
{
    std::array<char, rdpHeader.size()> header{};
    in.read(header.data(), header.size());
    // The count is compared first, so a file shorter than the header is refused. On success the
    // stream stands at the first record, which is where `load` expects it.
    if (in.gcount() == std::streamsize(header.size()) && std::string_view(header.data(), header.size()) == rdpHeader)
        return true;
    reportUnparsableBrowserFile(path, "the file does not start with the browser capture header \"RDP 1\"");
    return false;
}

std::vector<int32_t> TelemetryLoader::load(std::istream& in, panels::IProgressMonitor& monitor, uint64_t size,
                                           const std::filesystem::path& path)
{
    NewBrowserRun created = createBrowserRun(false);
    const auto index = static_cast<int32_t>(created.index);
    // The handler lives inside the try block, so on both paths it is destroyed before the builder
    // is detached.
    try {
        WebkitClientHandler handler(created.database, nullptr);
        handler.setLive(false);
        readRecords(in, handler, monitor, size, created.index);
        RunGuard guard(created.index, true);
        // The run may be gone by now, in which case there is nothing to give the path to.
        if (Run* run = guard.run())
            run->setOpenedFilePath(path);
    } catch (...) {
        // Whatever was thrown, the half-filled run is closed here, since its index never reaches
        // the caller; the exception then travels on to be reported there.
        detachRunBuilder(created.index);
        closeRuns({index});
        throw;
    }
    // Also reached when reading stopped early through cancellation or the memory limit: the index
    // is returned with the records read so far, and `loadFile` closes the run if the monitor was
    // cancelled.
    detachRunBuilder(created.index);
    return {index};
}

void TelemetryLoader::readRecords(std::istream& in, WebkitClientHandler& handler, panels::IProgressMonitor& monitor,
                                  uint64_t size, uint32_t run)
{
    std::string message;
    // The header was already consumed by `checkHeader`, so its bytes are taken off here to keep
    // `remaining` in step with the stream.
    uint64_t remaining = size > rdpHeader.size() ? size - rdpHeader.size() : 0;
    uint64_t total = 0;
    double reported = 0;
    while (!monitor.isCanceled() && readRecord(in, size, remaining, message)) {
        {
            // The guard is taken afresh for each record and released before progress is reported;
            // a run that has disappeared in between ends the reading quietly.
            RunGuard guard(run, true);
            if (!guard.run())
                return;
            handler.feedJson(message.data(), message.size());
        }
        total += message.size();
        // Only message bytes are counted, not record headers, so the fraction stays a little below
        // 1 even at the end.
        const double fraction = size ? double(total) / double(size) : 1.0;
        // Reports only after more than one percent of progress. With a size of 1000 and messages
        // of 8 bytes, 0.008 is skipped, 0.016 is reported, 0.024 is skipped and 0.032 is reported.
        if (fraction - reported > 0.01) {
            reported = fraction;
            monitor.reportProgress(fraction);
        }
        // Tested after the record was fed, so at least one record gets in. This is a normal
        // return, not an error: the run keeps what it has.
        if (isOverMemoryLimit()) {
            postTelemetryEvent(static_cast<int32_t>(run), "memoryLimitReached_LoadingStopped");
            monitor.reportProgress(1.0);
            return;
        }
    }
}

}
