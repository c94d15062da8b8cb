// The flags the version probe gathers from the first object of a telemetry file.
#include "telemetry/capture/DetectVersionParserTarget.h"

namespace telemetry {

// Follows parser events through the first top-level object and sets flags as its fields and
// strings go by; isVersionObject judges them once that object has ended. Names are compared as
// ids, which works because nameToId interns into the same pool as the names looked for here.
DetectVersionParserTarget::DetectVersionParserTarget()
    : valueClassId_(internString(strings_, ".value")),
      nameMemberId_(internString(strings_, "name")),
      valueMemberId_(internString(strings_, "value")),
      versionNameId_(internString(strings_, ".tlm.version"))
{
}

uint32_t DetectVersionParserTarget::nameToId(std::string_view name) { return internString(strings_, name); }

void DetectVersionParserTarget::onString(uint32_t stringId)
{
    if (inFirstObject() && expectingName_)
        nameIsVersion_ = stringId == versionNameId_;
    expectingName_ = false;
}

void DetectVersionParserTarget::beginObject(uint32_t classNameId)
{
    if (ended_)
        return;
    if (++depth_ == 1)
        classIsValue_ = classNameId == valueClassId_;
    // An object given as the value of "name" uses up the expectation, so a string that comes after
    // it cannot pass for the name.
    expectingName_ = false;
}

void DetectVersionParserTarget::setField(uint32_t memberNameId)
{
    if (!inFirstObject())
        return;
    expectingName_ = memberNameId == nameMemberId_;
    if (memberNameId == nameMemberId_)
        nameSeen_ = true;
    else if (memberNameId == valueMemberId_)
        valueSeen_ = true;
    else
        otherSeen_ = true;
}

void DetectVersionParserTarget::endObject()
{
    if (ended_ || depth_ == 0)
        return;
    if (--depth_ == 0)
        ended_ = true;
}

bool DetectVersionParserTarget::isVersionObject() const
{
    return ended_ && classIsValue_ && nameSeen_ && valueSeen_ && nameIsVersion_ && !otherSeen_;
}

}
