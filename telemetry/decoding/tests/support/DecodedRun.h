// DecodedRun.h: a fresh run database fed a telemetry stream through the decoder, in pieces of any size.
#pragma once

#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/CaptureDatabaseText.h"
#include "telemetry/decoding/TelemetryStreamDecoder.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace telemetry::testing {

struct DecodedRun {
    // Feeds the stream cut after each of the given positions and ends it; every piece lives only
    // for its call.
    void feed(const std::vector<uint8_t>& stream, const std::vector<size_t>& cuts = {})
    {
        size_t at = 0;
        for (size_t cut = 0; cut <= cuts.size(); ++cut) {
            const size_t end = cut < cuts.size() ? cuts[cut] : stream.size();
            const std::vector<uint8_t> piece(stream.begin() + at, stream.begin() + end);
            consumed = decoder.feed(piece.data(), piece.size());
            at = end;
        }
        consumed = decoder.finish();
    }

    std::string dump()
    {
        std::ostringstream out;
        writeCaptureDatabaseText(database, out);
        return out.str();
    }

    uint32_t id(const char* text) { return internString(database.strings, text); }

    TelemetryDataBase database{0};
    TelemetryDataBaseBuilder builder{database, false};
    TelemetryStreamDecoder decoder{database.strings, builder};
    uint64_t consumed = 0;
};

}
