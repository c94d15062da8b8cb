// MemoryMetricParserTargets.h: the targets of the allocation tracker's ".memory.*" objects.
#pragma once

#include "telemetry/database/MemoryMetricData.h"
#include "telemetry/decoding/ParserTargetNames.h"
#include "telemetry/decoding/TelemetryNOLTParserTarget.h"

#include <cstdint>

namespace telemetry {

// Fills one memory record with "time" and "id"; a ".value" object hands the record to the builder,
// then commits the target, which clears it. A top-level memory object records nothing.
class MemoryMetricParserTarget : public TelemetryNOLTParserTarget::IObjectTarget {
public:
    void begin() override { clearRecord(); }
    void commit(TelemetryDataBaseBuilder*) override { clearRecord(); }
    uint32_t classNameId() const override { return classNameId_; }
    void onInteger(uint32_t memberId, int32_t value) override;
    void onDouble(uint32_t memberId, double value) override;

    virtual MemoryMetricData& metricData() = 0;

protected:
    MemoryMetricParserTarget(const MemoryNames& names, uint32_t classNameId)
        : names_(names), classNameId_(classNameId)
    {
    }

    virtual void clearRecord() = 0;

    const MemoryNames names_;

private:
    uint32_t classNameId_;
};

// Adds "size" and "stackid", integers only.
class AllocationFieldsParserTarget : public MemoryMetricParserTarget {
public:
    void onInteger(uint32_t memberId, int32_t value) override;
    AllocationMetricData& metricData() override = 0;

protected:
    using MemoryMetricParserTarget::MemoryMetricParserTarget;
};

// Keeps the record of the target's class inside the target.
template <typename Fields, typename Record>
class MemoryRecordParserTarget : public Fields {
public:
    Record& metricData() override { return record_; }

protected:
    MemoryRecordParserTarget(const MemoryNames& names, uint32_t classNameId) : Fields(names, classNameId) {}

    void clearRecord() override { record_ = Record(); }

private:
    Record record_;
};

class AllocationParserTarget final : public MemoryRecordParserTarget<AllocationFieldsParserTarget, AllocationMetricData> {
public:
    explicit AllocationParserTarget(const MemoryNames& names)
        : MemoryRecordParserTarget(names, names.allocationClass)
    {
    }
};

class DeallocationParserTarget final
    : public MemoryRecordParserTarget<MemoryMetricParserTarget, DeallocationMetricData> {
public:
    explicit DeallocationParserTarget(const MemoryNames& names)
        : MemoryRecordParserTarget(names, names.deallocationClass)
    {
    }
};

// Adds "type", the string id of the allocated object's type name.
class ObjectAllocationParserTarget final
    : public MemoryRecordParserTarget<AllocationFieldsParserTarget, ObjectAllocationMetricData> {
public:
    explicit ObjectAllocationParserTarget(const MemoryNames& names)
        : MemoryRecordParserTarget(names, names.objectAllocationClass)
    {
    }

    void onString(uint32_t memberId, uint32_t stringId) override;
};

class UpdateObjectAllocationParserTarget final
    : public MemoryRecordParserTarget<AllocationFieldsParserTarget, UpdateObjectAllocationMetricData> {
public:
    explicit UpdateObjectAllocationParserTarget(const MemoryNames& names)
        : MemoryRecordParserTarget(names, names.reallocationClass)
    {
    }
};

}
