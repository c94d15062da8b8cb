// A capture decoded into a scratch database until its first frame starts.
#include "telemetry/capture/CaptureFrames.h"

#include "telemetry/capture/CaptureLossRecord.h"
#include "telemetry/capture/FirstFrame.h"
#include "telemetry/decoding/TelemetryStreamDecoder.h"

#include "platform/consolelog/ConsoleLog.h"

#include <cstdint>
#include <fstream>
#include <memory>

namespace telemetry {

namespace {

// Bytes read at a time; 256 full pieces make up frameProbeLength.
constexpr std::size_t probePiece = 65536;

}

// Feeds the file to the probe piece by piece until the probe settles, the file ends or the length
// limit is reached.
bool captureHoldsAFrame(const std::filesystem::path& capture)
{
    std::ifstream file(capture, std::ios::binary);
    if (!file.is_open())
        return true;  // not known, so not thrown away
    FirstFrameProbe probe;
    const auto piece = std::make_unique<uint8_t[]>(probePiece);
    std::uintmax_t read = 0;
    while (file && !probe.settled()) {
        // Tested before the next read, so a probe that settles on the last permitted piece still
        // gives its own answer.
        if (read >= frameProbeLength)
            return true;
        file.read(reinterpret_cast<char*>(piece.get()), std::streamsize(probePiece));
        const std::size_t count = std::size_t(file.gcount());
        // Only the first piece can hold the signature; an empty file arrives here too, with a
        // count of 0.
        if (read == 0 && !fileSignatureMatches(piece.get(), count))
            return false;
        read += count;
        // A file whose length is an exact multiple of the piece ends with a read of no bytes.
        if (count > 0)
            probe.feed(piece.get(), count);
    }
    return probe.finish();
}

bool captureWorthKeeping(const std::filesystem::path& capture)
{
    // The comparison is case-sensitive, so ".RDP" goes to the frame probe.
    if (capture.extension() != ".rdp")
        return captureHoldsAFrame(capture);
    std::error_code error;
    // On failure file_size returns the largest value, which is above 0, so the error has to be
    // tested as well, and after the call that sets it.
    return std::filesystem::file_size(capture, error) > 0 && !error;
}

bool removedAsNotWorthKeeping(const std::filesystem::path& capture)
{
    if (captureWorthKeeping(capture))
        return false;
    std::error_code error;
    // With an error code passed, a failed removal does not throw.
    std::filesystem::remove(capture, error);
    removeCaptureLossRecord(capture);
    platform::WriteConsoleLogLine("Capture without a frame removed: " + capture.string());
    return true;
}

}
