// The named integer, boolean and double values of a telemetry file's metadata.
#pragma once

#include "telemetry/capture/TelemetryEventValue.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace telemetry {

// Type 0 nil, 1 32-bit integer, 2 boolean, 3 double, 4 static text: the tagged value of events.
using SimpleValue = TelemetryEventValue;

// One entry per name, in byte-wise order of the names.
class SimpleValueMap {
public:
    using Entries = std::map<std::string, SimpleValue, std::less<>>;

    // Replaces an entry of the same name.
    void set(std::string_view name, SimpleValue value);
    // Takes the entries of `other`, which replace those of the same names.
    void setAll(const SimpleValueMap& other);
    void remove(std::string_view name);

    // The entry's value when it holds the asked type; otherwise the default.
    bool getBool(std::string_view name, bool fallback) const;
    int32_t getInt(std::string_view name, int32_t fallback) const;
    double getDouble(std::string_view name, double fallback) const;

    const Entries& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

private:
    template <typename T>
    T get(std::string_view name, T fallback) const;

    Entries entries_;
};

}
