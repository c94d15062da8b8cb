// MetricParserTargets.h: the targets of time and span metrics and of the runtime's answers to commands.
#pragma once

#include "telemetry/decoding/MetricNumbers.h"
#include "telemetry/decoding/ParserTargetNames.h"
#include "telemetry/decoding/TelemetryNOLTParserTarget.h"

#include <cstddef>
#include <cstdint>

namespace telemetry {

// The "name", "delta" and "span" members of a metric; each keeps its value until given again.
class MetricParserTarget : public TelemetryNOLTParserTarget::IObjectTarget {
public:
    uint32_t classNameId() const override { return classNameId_; }
    // Both number forms end in takeTiming as an unsigned 64-bit value, so a metric may give its
    // times as integers or as doubles.
    void onInteger(uint32_t memberId, int32_t value) override { takeTiming(memberId, signExtended(value)); }
    void onDouble(uint32_t memberId, double value) override { takeTiming(memberId, unsignedFromDouble(value)); }
    void onString(uint32_t memberId, uint32_t stringId) override
    {
        // String members with another id are dropped without an error. What is kept is the
        // string's id, not its text.
        if (memberId == names_.name)
            name_ = stringId;
    }

protected:
    // Which timing members takeTiming accepts: none drops both, delta takes "delta" alone,
    // deltaAndSpan takes both.
    enum class Timing { none, delta, deltaAndSpan };

    MetricParserTarget(const MetricNames& names, uint32_t classNameId, Timing timing)
        : names_(names), classNameId_(classNameId), timing_(timing)
    {
    }

    // Whether the members are "name" as a string, then `timing` in that order as integers.
    template <size_t N>
    bool isNameThenIntegers(const uint32_t* memberIds, const NoltScalar* values, uint32_t count,
        const uint32_t (&timing)[N]) const
    {
        // The count is tested first, so the arrays are read only when they hold N + 1 entries.
        // With two timing ids, exactly three members must be present.
        if (count != N + 1 || memberIds[0] != names_.name || values[0].kind != NoltScalar::Kind::string)
            return false;
        // Slot 0 is the name, so timing[i] is compared with member i + 1. Another order, or a
        // double in place of an integer, gives false.
        for (size_t i = 0; i < N; ++i)
            if (memberIds[i + 1] != timing[i] || values[i + 1].kind != NoltScalar::Kind::integer)
                return false;
        return true;
    }

    // A copy, so the target does not depend on how long the caller's names live.
    const MetricNames names_;
    // A string id; 0 until the first "name" member arrives.
    uint32_t name_ = 0;
    uint64_t delta_ = 0;
    uint64_t span_ = 0;

private:
    // Shared end of onInteger and onDouble. A member id that matches neither timing name is
    // ignored.
    void takeTiming(uint32_t memberId, uint64_t value)
    {
        if (timing_ == Timing::none)
            return;
        // Under Timing::delta a "span" member passes neither test, so span_ keeps its initial 0.
        if (memberId == names_.delta)
            delta_ = value;
        else if (memberId == names_.span && timing_ == Timing::deltaAndSpan)
            span_ = value;
    }

    uint32_t classNameId_;
    Timing timing_;
};

class TimeMetricParserTarget final : public MetricParserTarget {
public:
    explicit TimeMetricParserTarget(const MetricNames& names)
        : MetricParserTarget(names, names.timeClass, Timing::delta)
    {
    }
    void commit(TelemetryDataBaseBuilder* builder) override;
    void takeScalarObject(const uint32_t* memberIds, const NoltScalar* values, uint32_t count,
        TelemetryDataBaseBuilder* builder) override;
};

class SpanMetricParserTarget final : public MetricParserTarget {
public:
    explicit SpanMetricParserTarget(const MetricNames& names)
        : MetricParserTarget(names, names.spanClass, Timing::deltaAndSpan)
    {
    }
    void commit(TelemetryDataBaseBuilder* builder) override;
    void takeScalarObject(const uint32_t* memberIds, const NoltScalar* values, uint32_t count,
        TelemetryDataBaseBuilder* builder) override;
};

// ".response" and ".error": read and dropped.
class ResponseParserTarget final : public TelemetryNOLTParserTarget::IgnoreAllFieldsParserTarget {
public:
    // Only the class id is taken from the names; the inherited handling deals with the members.
    explicit ResponseParserTarget(const MetricNames& names) : classNameId_(names.responseClass) {}
    uint32_t classNameId() const override { return classNameId_; }

private:
    uint32_t classNameId_;
};

class ErrorParserTarget final : public TelemetryNOLTParserTarget::IgnoreAllFieldsParserTarget {
public:
    explicit ErrorParserTarget(const MetricNames& names) : classNameId_(names.errorClass) {}
    uint32_t classNameId() const override { return classNameId_; }

private:
    uint32_t classNameId_;
};

}
