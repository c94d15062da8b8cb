// A pass of the stream reader over a file with a sink that drops every value.
#include "telemetry/capture/WholeValuesLength.h"

#include "telemetry/capture/NullNOLTParserTarget.h"
#include "telemetry/database/TelemetryExceptions.h"
#include "telemetry/decoding/NoltStreamReader.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <unistd.h>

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
        for (uint64_t offset = 0; offset < length;) {
            const ssize_t got = ::pread(file, piece.get(), size_t(std::min<uint64_t>(pieceSize, length - offset)),
                                        off_t(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            whole = reader.feed(piece.get(), size_t(got));
            offset += uint64_t(got);
        }
        whole = reader.finish();
    } catch (const UnparsableTelemetryData&) {
    }
    return whole;
}

}
