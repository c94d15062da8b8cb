// TelemetryNOLTParserTarget.cpp: routing of the reader's events to the open objects' targets.
#include "telemetry/decoding/TelemetryNOLTParserTarget.h"

#include "telemetry/database/StringPool.h"
#include "telemetry/database/TelemetryExceptions.h"
#include "telemetry/decoding/ThreeD_Command_ParserTarget.h"

#include <algorithm>
#include <string>
#include <utility>

namespace telemetry {

namespace {

class SkipParserTarget final : public TelemetryNOLTParserTarget::IgnoreAllFieldsParserTarget {
public:
    uint32_t classNameId() const override { return 0; }
};

}

TelemetryNOLTParserTarget::TelemetryNOLTParserTarget(StringPool& strings, TelemetryDataBaseBuilder* builder)
    : strings_(strings), builder_(builder), targets_(std::make_unique<ParserTargetMap>(*this)),
      skipTarget_(std::make_unique<SkipParserTarget>())
{
    skipTarget_->owner_ = this;
}

inline void TelemetryNOLTParserTarget::release(IObjectTarget* target)
{
    if (target == skipTarget_.get())
        return;
    target->inUse_ = false;
    if (target->temporary_)
        delete target;
}

TelemetryNOLTParserTarget::~TelemetryNOLTParserTarget()
{
    for (OpenObject& object : open_)
        release(object.target);
    releaseKept(0);
    targets_.reset();
}

const TelemetryNOLTParserTarget::IObjectTarget& TelemetryNOLTParserTarget::skipTarget() const
{
    return *skipTarget_;
}

uint32_t TelemetryNOLTParserTarget::nameToId(std::string_view name)
{
    return internString(strings_, name);
}

void TelemetryNOLTParserTarget::rejectValueOutsideObjects(const char* valueKind)
{
    throw UnparsableTelemetryData(std::string("telemetry stream: ") + valueKind + " outside any object");
}

inline TelemetryNOLTParserTarget::IObjectTarget& TelemetryNOLTParserTarget::innermost(const char* valueKind)
{
    if (!innermost_)
        rejectValueOutsideObjects(valueKind);
    return *innermost_;
}

void TelemetryNOLTParserTarget::onNull()
{
    innermost("a null value").onNull(currentField_);
}

void TelemetryNOLTParserTarget::onBoolean(bool value)
{
    innermost("a boolean value").onBoolean(currentField_, value);
}

void TelemetryNOLTParserTarget::onInteger(int32_t value)
{
    innermost("an integer value").onInteger(currentField_, value);
}

void TelemetryNOLTParserTarget::onDouble(double value)
{
    innermost("a double value").onDouble(currentField_, value);
}

void TelemetryNOLTParserTarget::onString(uint32_t stringId)
{
    innermost("a string value").onString(currentField_, stringId);
}

void TelemetryNOLTParserTarget::onDate(double)
{
}

void TelemetryNOLTParserTarget::onByteArray(const uint8_t* bytes, uint32_t length)
{
    innermost("a byte array").onByteArray(currentField_, bytes, length);
}

void TelemetryNOLTParserTarget::onUintVector(UintVectorRef vector)
{
    innermost("an integer vector").onUintVector(currentField_, std::move(vector));
}

void TelemetryNOLTParserTarget::onDoubleVector(std::unique_ptr<double[]> values, uint32_t count)
{
    innermost("a double vector").onDoubleVector(currentField_, std::move(values), count);
}

void TelemetryNOLTParserTarget::setField(uint32_t memberNameId)
{
    currentField_ = memberNameId;
}

// A registered target still holding an object of its class serves no nested one: that object is
// read and ignored, so the pending one stays intact.
inline TelemetryNOLTParserTarget::IObjectTarget* TelemetryNOLTParserTarget::targetFor(uint32_t classNameId)
{
    IObjectTarget* target = targets_->find(classNameId);
    if (target && skipThreeDObjects_ && dynamic_cast<ThreeD_Command_ParserTarget*>(target))
        return skipTarget_.get();
    if (!target || target->inUse_) {
        target = new UnknownParserTarget(classNameId);
        target->owner_ = this;
    }
    target->inUse_ = true;
    return target;
}

// The open object's fields are stored one by one: a whole record built on the stack and copied
// would stall the next read of it.
void TelemetryNOLTParserTarget::beginObject(uint32_t classNameId)
{
    IObjectTarget* target = targetFor(classNameId);
    OpenObject& opened = open_.emplace_back();
    opened.target = target;
    opened.parentField = currentField_;
    opened.keptFrom = uint32_t(kept_.size());
    innermost_ = target;
    target->begin();
}

// An ended object goes to its parent, which keeps it or lets it go at once, so that only what a
// parent holds outlives its object; a top-level object commits, then everything it holds is released.
void TelemetryNOLTParserTarget::endObject()
{
    if (open_.empty())
        throw UnparsableTelemetryData("telemetry stream: an object end outside any object");
    IObjectTarget* const ended = open_.back().target;
    const uint32_t endedKeptFrom = open_.back().keptFrom;
    currentField_ = open_.back().parentField;
    open_.pop_back();
    innermost_ = open_.empty() ? nullptr : open_.back().target;
    if (!innermost_ && endedKeptFrom == kept_.size())
        return commitAlone(ended);
    kept_.push_back(ended);
    if (!innermost_) {
        ended->commit(builder_);
        return releaseKept(endedKeptFrom);
    }
    const uint32_t parentKeptFrom = open_.back().keptFrom;
    if (!innermost_->onChildObject(currentField_, ended))
        return releaseKept(endedKeptFrom);
    // The ended object's targets replace what the parent kept before.
    const auto before = kept_.begin() + parentKeptFrom;
    const auto replaced = kept_.begin() + endedKeptFrom;
    std::rotate(before, replaced, kept_.end());
    releaseKept(kept_.size() - (endedKeptFrom - parentKeptFrom));
}

// Most top-level objects keep nothing: their own target is the only one to release, also when the
// commit fails.
void TelemetryNOLTParserTarget::commitAlone(IObjectTarget* target)
{
    try {
        target->commit(builder_);
    } catch (...) {
        release(target);
        throw;
    }
    release(target);
}

void TelemetryNOLTParserTarget::releaseKept(size_t from)
{
    const auto first = kept_.begin() + std::ptrdiff_t(from);
    for (auto kept = first; kept != kept_.end(); ++kept)
        release(*kept);
    kept_.erase(first, kept_.end());
}

uint32_t TelemetryNOLTParserTarget::ParserTargetMap::nameId(std::string_view name)
{
    return internString(owner_.strings_, name);
}

void TelemetryNOLTParserTarget::ParserTargetMap::registerTarget(std::unique_ptr<IObjectTarget> target)
{
    target->owner_ = &owner_;
    const uint32_t id = target->classNameId();
    if (id >= byClass_.size())
        byClass_.resize(size_t{id} + 1);
    byClass_[id] = std::move(target);
}

}
