// SpanMetric.h: a ".span" object: a metric name, its span and the time delta before it.
#pragma once

#include "telemetry/decoding/telemetryMessage.h"

#include <cstdint>
#include <optional>
#include <string>

namespace telemetry {

class SpanMetric final : public telemetryMessage {
public:
    const NativeNolt::NativeClassInfo& classInfo() const override;
    void writeMembers(NativeNolt::NativeObjectOutput& output) override;
    void readMember(NativeNolt::NativeObjectInput& input, std::string_view name) override;

    const std::optional<std::string>& name() const { return name_; }
    uint64_t span() const { return span_; }
    uint64_t delta() const { return delta_; }

private:
    std::optional<std::string> name_;
    uint64_t span_ = 0;
    uint64_t delta_ = 0;
};

}
