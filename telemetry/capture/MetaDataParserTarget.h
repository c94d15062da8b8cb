// Collects a metadata block's entries: each ".value" object's "name" and its integer, boolean or double "value".
#pragma once

#include "telemetry/capture/NullNOLTParserTarget.h"
#include "telemetry/capture/SimpleValueMap.h"
#include "telemetry/database/StringPool.h"

#include <string>

namespace telemetry {

// Receives a parser's callbacks and gathers one name and value at a time before adding them to a
// map owned by the caller. The object callbacks mark where a pair begins and ends, and the field
// callback decides which of the two the next value may fill.
class MetaDataParserTarget final : public NullNOLTParserTarget {
public:
    explicit MetaDataParserTarget(SimpleValueMap& entries);

    uint32_t nameToId(std::string_view name) override;
    void onBoolean(bool value) override;
    void onInteger(int32_t value) override;
    void onDouble(double value) override;
    void onString(uint32_t stringId) override;
    void beginObject(uint32_t classNameId) override;
    void setField(uint32_t memberNameId) override;
    void endObject() override;

private:
    enum class Member { name, value, other };

    void setPendingValue(SimpleValue value);

    // Must stay declared before the two ids: members are initialised in declaration order, and the
    // ids are interned from this pool.
    StringPool strings_;
    uint32_t nameMemberId_;
    uint32_t valueMemberId_;
    Member member_ = Member::other;
    bool nameSeen_ = false;
    bool valueSeen_ = false;
    std::string pendingName_;
    SimpleValue pendingValue_;
    // Held by reference, so the map must outlive this target.
    SimpleValueMap& entries_;
};

}
