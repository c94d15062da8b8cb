// A capture decoded into a scratch database until its first frame starts.
#include "telemetry/capture/CaptureFrames.h"

#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/TelemetryStreamDecoder.h"

#include "platform/consolelog/ConsoleLog.h"

#include <cstdint>
#include <exception>
#include <fstream>
#include <memory>

namespace telemetry {

namespace {

constexpr std::size_t probePiece = 65536;

// The database's frame list starts with the stream's start; a frame marker (or a made-up frame) adds to it.
bool frameStarted(const TelemetryDataBase& database) { return database.getFrameCount() > 1; }

}

bool captureHoldsAFrame(const std::filesystem::path& capture)
{
    std::ifstream file(capture, std::ios::binary);
    if (!file.is_open())
        return true;  // not known, so not thrown away
    TelemetryDataBase database(-1);
    TelemetryDataBaseBuilder builder(database, false);
    TelemetryStreamDecoder decoder(database.strings, builder);
    const auto piece = std::make_unique<uint8_t[]>(probePiece);
    std::uintmax_t read = 0;
    try {
        while (file && !frameStarted(database)) {
            if (read >= frameProbeLength)
                return true;
            file.read(reinterpret_cast<char*>(piece.get()), std::streamsize(probePiece));
            const std::size_t count = std::size_t(file.gcount());
            if (read == 0 && !fileSignatureMatches(piece.get(), count))
                return false;
            read += count;
            if (count > 0)
                decoder.feed(piece.get(), count);
        }
        if (!frameStarted(database))
            decoder.finish();
    } catch (const std::exception&) {
        // what was decoded before the fault stands
    }
    return frameStarted(database);
}

bool captureWorthKeeping(const std::filesystem::path& capture)
{
    if (capture.extension() != ".rdp")
        return captureHoldsAFrame(capture);
    std::error_code error;
    return std::filesystem::file_size(capture, error) > 0 && !error;
}

bool removedAsNotWorthKeeping(const std::filesystem::path& capture)
{
    if (captureWorthKeeping(capture))
        return false;
    std::error_code error;
    std::filesystem::remove(capture, error);
    platform::WriteConsoleLogLine("Capture without a frame removed: " + capture.string());
    return true;
}

}
