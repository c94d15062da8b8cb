// Recognises a telemetry file's version object: a ".value" whose only members are "name" (".tlm.version") and "value".
#pragma once

#include "telemetry/capture/NullNOLTParserTarget.h"
#include "telemetry/database/StringPool.h"

namespace telemetry {

class DetectVersionParserTarget final : public NullNOLTParserTarget {
public:
    DetectVersionParserTarget();

    uint32_t nameToId(std::string_view name) override;
    void onString(uint32_t stringId) override;
    void beginObject(uint32_t classNameId) override;
    void setField(uint32_t memberNameId) override;
    void endObject() override;

    // Once the first top-level object has ended, later events change nothing.
    bool firstObjectEnded() const { return ended_; }
    bool isVersionObject() const;

private:
    bool inFirstObject() const { return depth_ == 1 && !ended_; }

    StringPool strings_;
    uint32_t valueClassId_;
    uint32_t nameMemberId_;
    uint32_t valueMemberId_;
    uint32_t versionNameId_;
    uint32_t depth_ = 0;
    bool ended_ = false;
    bool expectingName_ = false;
    bool classIsValue_ = false;
    bool nameSeen_ = false;
    bool nameIsVersion_ = false;
    bool valueSeen_ = false;
    bool otherSeen_ = false;
};

}
