// The head of a telemetry file: the version object, then a 14-byte marker and a big-endian double (metadata offset or date).
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>

namespace telemetry {

// Files shorter than this have no usable header.
constexpr uint64_t headerProbeLength = 200;

// A second ".value" object reusing the version object's traits, with a nine-character inline name
// and a double value.
using HeaderMarker = std::array<uint8_t, 14>;
constexpr HeaderMarker metaHeaderMarker = {0x0A, 0x01, 0x06, 0x13, '.', 't', 'l', 'm', '.', 'm', 'e', 't', 'a', 0x05};
constexpr HeaderMarker dateHeaderMarker = {0x0A, 0x01, 0x06, 0x13, '.', 't', 'l', 'm', '.', 'd', 'a', 't', 'e', 0x05};

// The marker and its double.
constexpr uint64_t headerFieldLength = sizeof(HeaderMarker) + 8;

struct FileVersion {
    bool found = false;
    uint64_t versionObjectEnd = 0;  // where the marker starts
    bool hasMeta = false;
    bool hasDate = false;

    uint64_t doublePosition() const { return versionObjectEnd + sizeof(HeaderMarker); }
};

// Probes the first bytes of `in`; never throws on short or foreign data.
FileVersion detectFileVersion(std::istream& in);

// The big-endian double at `position`; false on a short read.
bool readHeaderDouble(std::istream& in, uint64_t position, double& value);
// False when the write fails.
bool writeHeaderDouble(std::ostream& out, uint64_t position, double value);
bool writeHeaderMarker(std::ostream& out, uint64_t position, const HeaderMarker& marker);

}
