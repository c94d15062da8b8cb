// The target of any JSON object: keeps the last key, walks nested objects and ends with its own object.
#pragma once

#include "telemetry/capture/browser/ArrayNesting.h"
#include "telemetry/capture/browser/IJsonParserTarget.h"

namespace telemetry {

class MapParserTarget : public IJsonParserTarget {
public:
    using IJsonParserTarget::IJsonParserTarget;

    void mapKey(std::string_view key) override;
    // Hands the nested object, which this target does not read, to the context's UnreadObjectTarget.
    void startMap() override;
    // Pops and deletes this target: nothing of it may be used afterwards.
    void endMap() override;
};

// The target of objects that no target reads, with everything nested in them; one per context serves
// them all, so walking them allocates nothing.
class UnreadObjectTarget final : public IJsonParserTarget {
public:
    using IJsonParserTarget::IJsonParserTarget;

    // Pushes this target for one object.
    void enter();
    void mapKey(std::string_view key) override;
    void startMap() override { ++depth_; }
    void endMap() override;

private:
    uint32_t depth_ = 0;
};

// A map target that also follows the arrays opened inside its own object.
class ArrayTrackingMapParserTarget : public MapParserTarget {
public:
    using MapParserTarget::MapParserTarget;

    void startArray() override { arrays_.open(lastKey_); }
    void endArray() override { arrays_.close(); }

protected:
    ArrayNesting arrays_;
};

}
