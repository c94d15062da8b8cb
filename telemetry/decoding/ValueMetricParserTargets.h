// ValueMetricParserTargets.h: the targets of metrics that carry a value: ".spanValue" and ".value".
#pragma once

#include "telemetry/decoding/MetricParserTargets.h"

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace telemetry {

struct StringValue {
    uint32_t id;
};

struct DoubleArrayValue {
    std::unique_ptr<double[]> values;
    uint32_t count;
};

// A copy of the bytes, which the reader hands over only for the duration of one call.
struct ByteArrayValue {
    std::vector<char> bytes;
};

using ChildValue = TelemetryNOLTParserTarget::IObjectTarget*;

// A span whose "value" member may be a boolean, integer, double, string or rectangle object.
class SpanValueMetricParserTarget final : public MetricParserTarget {
public:
    explicit SpanValueMetricParserTarget(const MetricNames& names)
        : MetricParserTarget(names, names.spanValueClass, Timing::deltaAndSpan)
    {
    }

    void begin() override { value_ = std::monostate(); }
    void commit(TelemetryDataBaseBuilder* builder) override;
    void onBoolean(uint32_t memberId, bool value) override;
    void onInteger(uint32_t memberId, int32_t value) override;
    void onDouble(uint32_t memberId, double value) override;
    void onString(uint32_t memberId, uint32_t stringId) override;
    void onChildObject(uint32_t memberId, IObjectTarget* child) override;

private:
    std::variant<std::monostate, bool, int32_t, double, StringValue, ChildValue> value_;
};

// A named value of any kind; also the carrier of samples, memory records, rectangles and recorded
// 3D calls, whose objects arrive as its "value".
class ValueMetricParserTarget final : public MetricParserTarget {
public:
    explicit ValueMetricParserTarget(const MetricNames& names)
        : MetricParserTarget(names, names.valueClass, Timing::none)
    {
    }

    void begin() override { value_ = std::monostate(); }
    void commit(TelemetryDataBaseBuilder* builder) override;
    void onBoolean(uint32_t memberId, bool value) override;
    void onInteger(uint32_t memberId, int32_t value) override;
    void onDouble(uint32_t memberId, double value) override;
    void onString(uint32_t memberId, uint32_t stringId) override;
    void onChildObject(uint32_t memberId, IObjectTarget* child) override;
    void onByteArray(uint32_t memberId, const uint8_t* bytes, uint32_t length) override;
    void onUintVector(uint32_t memberId, UintVectorRef vector) override;
    void onDoubleVector(uint32_t memberId, std::unique_ptr<double[]> values, uint32_t count) override;

private:
    void commitChild(TelemetryDataBaseBuilder& builder, IObjectTarget* child);

    std::variant<std::monostate, bool, int32_t, double, StringValue, ChildValue, UintVectorRef, DoubleArrayValue,
        ByteArrayValue>
        value_;
};

}
