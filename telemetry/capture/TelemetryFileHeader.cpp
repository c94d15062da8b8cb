// The version probe and the reading and writing of the header's fields.
#include "telemetry/capture/TelemetryFileHeader.h"

#include "telemetry/capture/DetectVersionParserTarget.h"
#include "telemetry/database/TelemetryExceptions.h"
#include "telemetry/decoding/NoltStreamReader.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>

namespace telemetry {

namespace {

// Feeds a byte at a time until the first top-level value is complete; the reader's total is then
// its length. False unless that value was an object.
bool findFirstObjectEnd(const uint8_t* bytes, size_t count, DetectVersionParserTarget& target, uint64_t& end)
{
    NoltStreamReader reader(target);
    try {
        for (size_t i = 0; i < count && end == 0; ++i)
            end = reader.feed(bytes + i, 1);
    } catch (const UnparsableTelemetryData&) {
        return false;
    }
    return target.firstObjectEnded();
}

bool markerAt(const uint8_t* bytes, size_t count, uint64_t position, const HeaderMarker& marker)
{
    // The whole marker must lie within the bytes: in a 200-byte probe, one starting at 186 is
    // still seen, one at 187 is not.
    return position + marker.size() <= count && std::equal(marker.begin(), marker.end(), bytes + position);
}

}

FileVersion detectFileVersion(std::istream& in)
{
    FileVersion version;
    uint8_t bytes[headerProbeLength];
    // An earlier read that hit the end leaves failbit set, and seekg would then fail without this.
    in.clear();
    // The probe is all or nothing: a file of 199 bytes comes back as not found, even if its
    // version object is complete.
    if (!in.seekg(0) || !in.read(reinterpret_cast<char*>(bytes), sizeof bytes))
        return version;
    DetectVersionParserTarget target;
    uint64_t end = 0;
    if (!findFirstObjectEnd(bytes, sizeof bytes, target, end) || !target.isVersionObject())
        return version;
    version.found = true;
    version.versionObjectEnd = end;
    // Both markers are tested at the same position and differ in their names, so at most one flag
    // is set; with neither, the version still counts as found.
    version.hasMeta = markerAt(bytes, sizeof bytes, end, metaHeaderMarker);
    version.hasDate = markerAt(bytes, sizeof bytes, end, dateHeaderMarker);
    return version;
}

bool readHeaderDouble(std::istream& in, uint64_t position, double& value)
{
    uint8_t bytes[8];
    in.clear();
    if (!in.seekg(std::streamoff(position)) || !in.read(reinterpret_cast<char*>(bytes), sizeof bytes))
        return false;
    uint64_t bits = 0;
    // The first byte ends up highest: 3F F0 and six zero bytes give 0x3FF0000000000000, which is
    // 1.0.
    for (uint8_t byte : bytes)
        bits = bits << 8 | byte;
    // Copies the bit pattern, where a cast would convert the integer's numeric value. On a failed
    // read, value keeps what the caller had in it.
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool writeHeaderDouble(std::ostream& out, uint64_t position, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[8];
    // Filled from the last byte back, lowest bits first, which gives the order readHeaderDouble
    // expects.
    for (int i = 7; i >= 0; --i, bits >>= 8)
        bytes[i] = char(bits & 0xFF);
    // The stream's state is not cleared first, so one that has already failed writes nothing and
    // gives false.
    return bool(out.seekp(std::streamoff(position)).write(bytes, sizeof bytes));
}

bool writeHeaderMarker(std::ostream& out, uint64_t position, const HeaderMarker& marker)
{
    return bool(out.seekp(std::streamoff(position)).write(reinterpret_cast<const char*>(marker.data()),
                                                          std::streamsize(marker.size())));
}

}
