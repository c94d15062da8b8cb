// RectangleParserTargets.h: the targets of ".rect", ".region" and ".bitmapDataRegion" objects.
#pragma once

#include "telemetry/database/RectangleRecord.h"
#include "telemetry/decoding/ParserTargetNames.h"
#include "telemetry/decoding/TelemetryNOLTParserTarget.h"

#include <cstdint>

namespace telemetry {

// Gathers one rectangle record; it is stored only as the value of a ".value" or ".spanValue" object.
// The coordinates and the id keep their values from object to object.
class RectangleParserTarget : public TelemetryNOLTParserTarget::IObjectTarget {
public:
    explicit RectangleParserTarget(const RectangleNames& names) : RectangleParserTarget(names, names.rectClass) {}

    void begin() override;
    void commit(TelemetryDataBaseBuilder*) override {}
    uint32_t classNameId() const override { return classNameId_; }
    void onInteger(uint32_t memberId, int32_t value) override;
    void onDouble(uint32_t memberId, double value) override;

    const RectangleRecord& rectangle() const { return rectangle_; }

protected:
    RectangleParserTarget(const RectangleNames& names, uint32_t classNameId)
        : names_(names), classNameId_(classNameId)
    {
    }

    const RectangleNames names_;
    RectangleRecord rectangle_{};

private:
    int32_t* coordinate(uint32_t memberId);

    uint32_t classNameId_;
};

// A rectangle with a name, a symbol name and a modified flag.
class RegionParserTarget final : public RectangleParserTarget {
public:
    explicit RegionParserTarget(const RectangleNames& names) : RectangleParserTarget(names, names.regionClass) {}

    void onBoolean(uint32_t memberId, bool value) override;
    void onString(uint32_t memberId, uint32_t stringId) override;
};

// A rectangle with the 32-bit id of the bitmap data it belongs to.
class BitmapDataRegionParserTarget final : public RectangleParserTarget {
public:
    explicit BitmapDataRegionParserTarget(const RectangleNames& names)
        : RectangleParserTarget(names, names.bitmapDataRegionClass)
    {
    }

    void onInteger(uint32_t memberId, int32_t value) override;
    void onDouble(uint32_t memberId, double value) override;
};

}
