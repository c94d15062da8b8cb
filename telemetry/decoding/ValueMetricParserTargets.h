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

// A metric whose "value" member is kept in Value, a variant of the kinds the metric takes, which
// starts as std::monostate; the other members go to MetricParserTarget.
template <typename Value>
class ValuedMetricParserTarget : public MetricParserTarget {
public:
    void begin() override { value_ = std::monostate(); }

    void onBoolean(uint32_t memberId, bool value) override
    {
        if (memberId == names_.value)
            value_ = value;
    }

    void onInteger(uint32_t memberId, int32_t value) override
    {
        if (memberId == names_.value)
            value_ = value;
        else
            MetricParserTarget::onInteger(memberId, value);
    }

    void onDouble(uint32_t memberId, double value) override
    {
        if (memberId == names_.value)
            value_ = value;
        else
            MetricParserTarget::onDouble(memberId, value);
    }

    void onString(uint32_t memberId, uint32_t stringId) override
    {
        if (memberId == names_.value)
            value_ = StringValue{stringId};
        else
            MetricParserTarget::onString(memberId, stringId);
    }

    bool onChildObject(uint32_t memberId, IObjectTarget* child) override
    {
        if (memberId != names_.value)
            return false;
        value_ = child;
        return true;
    }

protected:
    using MetricParserTarget::MetricParserTarget;

    Value value_;
};

// A span whose "value" member may be a boolean, integer, double, string or rectangle object.
class SpanValueMetricParserTarget final
    : public ValuedMetricParserTarget<std::variant<std::monostate, bool, int32_t, double, StringValue, ChildValue>> {
public:
    explicit SpanValueMetricParserTarget(const MetricNames& names)
        : ValuedMetricParserTarget(names, names.spanValueClass, Timing::deltaAndSpan)
    {
    }

    void commit(TelemetryDataBaseBuilder* builder) override;
    void takeScalarObject(const uint32_t* memberIds, const NoltScalar* values, uint32_t count,
        TelemetryDataBaseBuilder* builder) override;
};

// A named value of any kind; also the carrier of samples, memory records, rectangles and recorded
// 3D calls, whose objects arrive as its "value".
class ValueMetricParserTarget final
    : public ValuedMetricParserTarget<std::variant<std::monostate, bool, int32_t, double, StringValue, ChildValue,
          UintVectorRef, DoubleArrayValue, ByteArrayValue>> {
public:
    explicit ValueMetricParserTarget(const MetricNames& names)
        : ValuedMetricParserTarget(names, names.valueClass, Timing::none)
    {
    }

    void commit(TelemetryDataBaseBuilder* builder) override;
    void takeScalarObject(const uint32_t* memberIds, const NoltScalar* values, uint32_t count,
        TelemetryDataBaseBuilder* builder) override;
    void onByteArray(uint32_t memberId, const uint8_t* bytes, uint32_t length) override;
    void onUintVector(uint32_t memberId, UintVectorRef vector) override;
    void onDoubleVector(uint32_t memberId, std::unique_ptr<double[]> values, uint32_t count) override;

private:
    void commitChild(TelemetryDataBaseBuilder& builder, IObjectTarget* child);
};

}
