// SampleParserTarget.h: the target of "Sampler_sample" objects, one sample of the sampling profiler.
#pragma once

#include "telemetry/database/SampleData.h"
#include "telemetry/decoding/ParserTargetNames.h"
#include "telemetry/decoding/TelemetryNOLTParserTarget.h"

#include <cstdint>
#include <memory>

namespace telemetry {

// Gathers one sample; a ".value" object hands it to the builder, then commits the target, which frees
// its arrays. A top-level sample records nothing.
class SampleParserTarget final : public TelemetryNOLTParserTarget::IObjectTarget {
public:
    explicit SampleParserTarget(const SamplerNames& names) : names_(names) {}

    void begin() override { clear(); }
    void commit(TelemetryDataBaseBuilder*) override { clear(); }
    uint32_t classNameId() const override { return names_.sampleClass; }
    void onNull(uint32_t memberId) override;
    void onInteger(uint32_t memberId, int32_t value) override;
    void onDouble(uint32_t memberId, double value) override;
    void onUintVector(uint32_t memberId, UintVectorRef vector) override;
    void onDoubleVector(uint32_t memberId, std::unique_ptr<double[]> values, uint32_t count) override;

    // A view of the sample; valid until the next begin or commit.
    SampleData sampleData() const;

private:
    void clear();

    const SamplerNames names_;
    uint64_t time_ = 0;
    uint32_t tickCount_ = 0;
    std::unique_ptr<double[]> tickTimes_;
    uint32_t tickTimeCount_ = 0;
    UintVectorRef callStack_;
};

}
