// Metadata entries from the decoded ".value" objects; the last entry of a name wins.
#include "telemetry/capture/MetaDataParserTarget.h"

namespace telemetry {

// Turns the parser's callbacks into map entries. setField notes which member comes next, the value
// callbacks fill the pending name or value, and endObject stores the pair. Member names are
// recognised by comparing ids, which works because nameToId and this constructor intern into the
// same pool.
MetaDataParserTarget::MetaDataParserTarget(SimpleValueMap& entries)
    : nameMemberId_(internString(strings_, "name")), valueMemberId_(internString(strings_, "value")), entries_(entries)
{
}

uint32_t MetaDataParserTarget::nameToId(std::string_view name) { return internString(strings_, name); }

void MetaDataParserTarget::setPendingValue(SimpleValue value)
{
    // A number or boolean outside the value member is ignored, as onString ignores a text outside
    // the name member.
    if (member_ != Member::value)
        return;
    pendingValue_ = value;
    valueSeen_ = true;
}

void MetaDataParserTarget::onBoolean(bool value) { setPendingValue(value); }

void MetaDataParserTarget::onInteger(int32_t value) { setPendingValue(value); }

void MetaDataParserTarget::onDouble(double value) { setPendingValue(value); }

void MetaDataParserTarget::onString(uint32_t stringId)
{
    if (member_ != Member::name)
        return;
    pendingName_ = strings_.getStringOrEmpty(stringId);
    nameSeen_ = true;
}

void MetaDataParserTarget::beginObject(uint32_t)
{
    // Only the flags are reset. The previous object's name and value stay in place, and the flags
    // keep them from being stored again.
    nameSeen_ = false;
    valueSeen_ = false;
}

void MetaDataParserTarget::setField(uint32_t memberNameId)
{
    if (memberNameId == nameMemberId_)
        member_ = Member::name;
    else if (memberNameId == valueMemberId_)
        member_ = Member::value;
}

void MetaDataParserTarget::endObject()
{
    // Both parts are required, in either order; an object with just one adds no entry.
    if (nameSeen_ && valueSeen_)
        entries_.set(pendingName_, pendingValue_);
}

}
