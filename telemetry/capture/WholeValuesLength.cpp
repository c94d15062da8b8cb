// A pass of the stream reader over a file with a sink that drops every value.
#include "telemetry/capture/WholeValuesLength.h"

#include "telemetry/capture/NullNOLTParserTarget.h"
#include "telemetry/database/TelemetryExceptions.h"
#include "telemetry/decoding/NoltStreamReader.h"

#include "platform/fileops/PositionedIo.h"

#include <algorithm>
#include <memory>

namespace telemetry {

namespace {

constexpr size_t pieceSize = 1 << 20;

}

uint64_t wholeValuesLength(int file, uint64_t length)
{
    NullNOLTParserTarget sink;
    NoltStreamReader reader(sink);
    const auto piece = std::make_unique<uint8_t[]>(pieceSize);
    uint64_t whole = 0;
    try {
        std::error_code unread;  // the stream ends where the file can no longer be read
        for (uint64_t offset = 0; offset < length;) {
            const size_t wanted = size_t(std::min<uint64_t>(pieceSize, length - offset));
            const size_t got = platform::readAt(file, piece.get(), wanted, offset, unread);
            if (got == 0)
                break;
            whole = reader.feed(piece.get(), got);
            offset += got;
        }
        whole = reader.finish();
    } catch (const UnparsableTelemetryData&) {
    }
    return whole;
}

}
