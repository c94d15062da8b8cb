// TelemetryNOLTParserTargetInline.h: the dispatcher's calls of every object and member, inline.
#pragma once

#include "telemetry/decoding/TelemetryNOLTParserTarget.h"

namespace telemetry {

inline TelemetryNOLTParserTarget::IObjectTarget& TelemetryNOLTParserTarget::innermostTarget(const char* valueKind)
{
    if (!innermost_.target)
        rejectValueOutsideObjects(valueKind);
    return *innermost_.target;
}

inline void TelemetryNOLTParserTarget::onNull()
{
    innermostTarget("a null value").onNull(currentField_);
}

inline void TelemetryNOLTParserTarget::onBoolean(bool value)
{
    innermostTarget("a boolean value").onBoolean(currentField_, value);
}

inline void TelemetryNOLTParserTarget::onInteger(int32_t value)
{
    innermostTarget("an integer value").onInteger(currentField_, value);
}

inline void TelemetryNOLTParserTarget::onDouble(double value)
{
    innermostTarget("a double value").onDouble(currentField_, value);
}

inline void TelemetryNOLTParserTarget::onString(uint32_t stringId)
{
    innermostTarget("a string value").onString(currentField_, stringId);
}

inline void TelemetryNOLTParserTarget::onDate(double)
{
}

inline void TelemetryNOLTParserTarget::onScalarMembers(const uint32_t* memberIds, const NoltScalar* values, uint32_t count)
{
    deliverScalarMembers(innermostTarget("a value"), memberIds, values, count);
    currentField_ = memberIds[count - 1];
}

// A top-level object of scalar members keeps nothing: its target takes it whole and commits it.
[[gnu::always_inline]] inline void TelemetryNOLTParserTarget::onScalarObject(uint32_t classNameId, const uint32_t* memberIds,
    const NoltScalar* values, uint32_t count)
{
    if (innermost_.target)
        return onNestedScalarObject(classNameId, memberIds, values, count);
    IObjectTarget* target = targetFor(classNameId);
    try {
        target->takeScalarObject(memberIds, values, count, builder_);
    } catch (...) {
        release(target);
        throw;
    }
    release(target);
}

inline void TelemetryNOLTParserTarget::setField(uint32_t memberNameId)
{
    currentField_ = memberNameId;
}

// The skip target is never marked in use and never temporary.
[[gnu::always_inline]] inline void TelemetryNOLTParserTarget::release(IObjectTarget* target)
{
    target->inUse_ = false;
    if (target->temporary_)
        delete target;
}

// A registered target still holding an object of its class serves no nested one: that object is
// read and ignored, so the pending one stays intact.
[[gnu::always_inline]] inline TelemetryNOLTParserTarget::IObjectTarget* TelemetryNOLTParserTarget::targetFor(uint32_t classNameId)
{
    IObjectTarget* target = targets_->find(classNameId);
    if (!target || target->inUse_ || skipThreeDObjects_)
        return substituteTarget(target, classNameId);
    target->inUse_ = true;
    return target;
}

// Only a nested object moves the one around it to enclosing_. The fields are stored one by one: a
// whole record built on the stack and copied would stall the next read of it.
inline void TelemetryNOLTParserTarget::beginObject(uint32_t classNameId)
{
    IObjectTarget* target = targetFor(classNameId);
    if (innermost_.target)
        enclosing_.push_back(innermost_);
    innermost_.target = target;
    innermost_.parentField = currentField_;
    innermost_.keptFrom = uint32_t(kept_.size());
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
    IObjectTarget* const ended = innermost_.target;
    if (!ended)
        rejectEndOutsideObjects();
    const uint32_t endedKeptFrom = innermost_.keptFrom;
    currentField_ = innermost_.parentField;
    if (!enclosing_.empty()) {
        innermost_ = enclosing_.back();
        enclosing_.pop_back();
    } else {
        innermost_.target = nullptr;
        if (endedKeptFrom == kept_.size())
            return commitAlone(ended);
    }
    endKeepingObject(ended, endedKeptFrom);
}

}
