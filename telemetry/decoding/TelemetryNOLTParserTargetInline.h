// TelemetryNOLTParserTargetInline.h: the dispatcher's calls of every object and member, inline.
#pragma once

#include "telemetry/decoding/TelemetryNOLTParserTarget.h"

namespace telemetry {

inline TelemetryNOLTParserTarget::IObjectTarget& TelemetryNOLTParserTarget::innermost(const char* valueKind)
{
    if (!innermost_)
        rejectValueOutsideObjects(valueKind);
    return *innermost_;
}

inline void TelemetryNOLTParserTarget::onNull()
{
    innermost("a null value").onNull(currentField_);
}

inline void TelemetryNOLTParserTarget::onBoolean(bool value)
{
    innermost("a boolean value").onBoolean(currentField_, value);
}

inline void TelemetryNOLTParserTarget::onInteger(int32_t value)
{
    innermost("an integer value").onInteger(currentField_, value);
}

inline void TelemetryNOLTParserTarget::onDouble(double value)
{
    innermost("a double value").onDouble(currentField_, value);
}

inline void TelemetryNOLTParserTarget::onString(uint32_t stringId)
{
    innermost("a string value").onString(currentField_, stringId);
}

inline void TelemetryNOLTParserTarget::onDate(double)
{
}

inline void TelemetryNOLTParserTarget::setField(uint32_t memberNameId)
{
    currentField_ = memberNameId;
}

inline void TelemetryNOLTParserTarget::release(IObjectTarget* target)
{
    if (target == skipTarget_.get())
        return;
    target->inUse_ = false;
    if (target->temporary_)
        delete target;
}

// A registered target still holding an object of its class serves no nested one: that object is
// read and ignored, so the pending one stays intact.
inline TelemetryNOLTParserTarget::IObjectTarget* TelemetryNOLTParserTarget::targetFor(uint32_t classNameId)
{
    IObjectTarget* target = targets_->find(classNameId);
    if (!target || target->inUse_ || skipThreeDObjects_)
        return substituteTarget(target, classNameId);
    target->inUse_ = true;
    return target;
}

// The open object's fields are stored one by one: a whole record built on the stack and copied
// would stall the next read of it.
inline void TelemetryNOLTParserTarget::beginObject(uint32_t classNameId)
{
    IObjectTarget* target = targetFor(classNameId);
    OpenObject& opened = open_.emplace_back();
    opened.target = target;
    opened.parentField = currentField_;
    opened.keptFrom = uint32_t(kept_.size());
    innermost_ = target;
    target->begin();
}

// Most top-level objects keep nothing: their own target is the only one to release, also when the
// commit fails.
inline void TelemetryNOLTParserTarget::commitAlone(IObjectTarget* target)
{
    try {
        target->commit(builder_);
    } catch (...) {
        release(target);
        throw;
    }
    release(target);
}

// A top-level object that keeps nothing commits here; every other end goes to endKeepingObject.
inline void TelemetryNOLTParserTarget::endObject()
{
    if (open_.empty())
        rejectEndOutsideObjects();
    IObjectTarget* const ended = open_.back().target;
    const uint32_t endedKeptFrom = open_.back().keptFrom;
    currentField_ = open_.back().parentField;
    open_.pop_back();
    innermost_ = open_.empty() ? nullptr : open_.back().target;
    if (!innermost_ && endedKeptFrom == kept_.size())
        return commitAlone(ended);
    endKeepingObject(ended, endedKeptFrom);
}

}
