// Exceptions raised while decoding telemetry or building a run's database from it.
#pragma once

#include <stdexcept>
#include <string>

namespace telemetry {

// Telemetry that breaks the database's invariants or cannot be decoded; ends the stream.
class UnparsableTelemetryData : public std::runtime_error {
public:
    explicit UnparsableTelemetryData(const std::string& reason) : std::runtime_error(reason) {}
};

// A stream or file whose major telemetry version lies outside the supported range.
class UnsupportedTelemetryVersion : public std::runtime_error {
public:
    UnsupportedTelemetryVersion(const std::string& reason, bool tooOld)
        : std::runtime_error(reason), tooOld_(tooOld) {}
    bool isTooOld() const { return tooOld_; }

private:
    bool tooOld_;
};

}
