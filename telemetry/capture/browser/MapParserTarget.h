// The target of any JSON object: keeps the last key, walks nested objects and ends with its own object.
#pragma once

#include "telemetry/capture/browser/ArrayNesting.h"
#include "telemetry/capture/browser/IJsonParserTarget.h"

namespace telemetry {

class MapParserTarget : public IJsonParserTarget {
public:
    using IJsonParserTarget::IJsonParserTarget;

    void mapKey(std::string_view key) override;
    // Pushes a plain MapParserTarget for the nested object.
    void startMap() override;
    // Pops and deletes this target: nothing of it may be used afterwards.
    void endMap() override;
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
