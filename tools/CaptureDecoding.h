// Opening and decoding a telemetry capture into a run database, with the messages the capture drivers print.
#pragma once

#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/database/TelemetryExceptions.h"
#include "telemetry/decoding/IncompleteTailText.h"
#include "telemetry/decoding/TelemetryStreamDecoder.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>

namespace telemetry {

enum class CaptureDecoding { decoded, unreadable, undecodable };
// A stream that ends inside a value: undecodable, or decoded as far as its values are complete (as the program opens
// such a capture), with a notice of the bytes left out.
enum class CutStream { undecodable, completePart };

// Opens `file` for decoding; when it cannot be opened, says so on `errors` as `program`.
inline bool openCapture(std::ifstream& in, const std::string& program, const std::string& file, std::ostream& errors)
{
    in.open(file, std::ios::binary);
    if (!in)
        errors << program << ": cannot open " << file << ": " << std::strerror(errno) << "\n";
    return static_cast<bool>(in);
}

// Decodes the whole stream of `in` through `builder`; a failure is told on `errors` and answered by its kind.
inline CaptureDecoding decodeCapture(std::istream& in, const std::string& program, const std::string& file,
                                     PiecePlan plan, TelemetryDataBase& database, TelemetryDataBaseBuilder& builder,
                                     std::ostream& errors, CutStream cut = CutStream::undecodable)
{
    try {
        TelemetryStreamDecoder decoder(database.strings, builder);
        const DecodedLength length = decodeTelemetryStream(in, decoder, plan);
        if (length.consumed != length.read && cut == CutStream::undecodable)
            throw UnparsableTelemetryData("the stream ends inside a value; its last " +
                                          std::to_string(length.read - length.consumed) + " bytes are incomplete");
        if (length.consumed != length.read)
            errors << program << ": " << file << ": " << incompleteTailText(length.read - length.consumed) << "\n";
    } catch (const TelemetryReadError& error) {
        errors << program << ": cannot read " << file << ": " << error.what() << "\n";
        return CaptureDecoding::unreadable;
    } catch (const UnparsableTelemetryData& error) {
        errors << "unparsableTelemetryData: " << error.what() << "\n";
        return CaptureDecoding::undecodable;
    } catch (const UnsupportedTelemetryVersion& error) {
        errors << "telemetryFileOpenVersionMismatch: " << error.what() << "\n";
        return CaptureDecoding::undecodable;
    }
    return CaptureDecoding::decoded;
}

}
