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

TelemetryNOLTParserTarget::~TelemetryNOLTParserTarget()
{
    for (OpenObject& object : enclosing_)
        release(object.target);
    if (innermost_.target)
        release(innermost_.target);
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

void TelemetryNOLTParserTarget::rejectEndOutsideObjects()
{
    throw UnparsableTelemetryData("telemetry stream: an object end outside any object");
}

void TelemetryNOLTParserTarget::onByteArray(const uint8_t* bytes, uint32_t length)
{
    innermostTarget("a byte array").onByteArray(currentField_, bytes, length);
}

void TelemetryNOLTParserTarget::onUintVector(UintVectorRef vector)
{
    innermostTarget("an integer vector").onUintVector(currentField_, std::move(vector));
}

void TelemetryNOLTParserTarget::onDoubleVector(std::unique_ptr<double[]> values, uint32_t count)
{
    innermostTarget("a double vector").onDoubleVector(currentField_, std::move(values), count);
}

// Objects of a recorded 3D call go to the skip target; an object whose registered target is in use
// or that has none gets a temporary one.
TelemetryNOLTParserTarget::IObjectTarget* TelemetryNOLTParserTarget::substituteTarget(IObjectTarget* registered,
    uint32_t classNameId)
{
    if (registered && skipThreeDObjects_ && dynamic_cast<ThreeD_Command_ParserTarget*>(registered))
        return skipTarget_.get();
    IObjectTarget* target = registered;
    if (!target || target->inUse_) {
        target = new UnknownParserTarget(classNameId);
        target->owner_ = this;
    }
    target->inUse_ = true;
    return target;
}

void TelemetryNOLTParserTarget::onNestedScalarObject(uint32_t classNameId, const uint32_t* memberIds,
    const NoltScalar* values, uint32_t count)
{
    beginObject(classNameId);
    onScalarMembers(memberIds, values, count);
    endObject();
}

// An ended object goes to its parent, which keeps it or lets it go at once, so that only what a
// parent holds outlives its object; a top-level object commits, then everything it holds is released.
void TelemetryNOLTParserTarget::endKeepingObject(IObjectTarget* ended, uint32_t endedKeptFrom)
{
    kept_.push_back(ended);
    if (!innermost_.target) {
        ended->commit(builder_);
        return releaseKept(endedKeptFrom);
    }
    const uint32_t parentKeptFrom = innermost_.keptFrom;
    if (!innermost_.target->onChildObject(currentField_, ended))
        return releaseKept(endedKeptFrom);
    // The ended object's targets replace what the parent kept before.
    const auto before = kept_.begin() + parentKeptFrom;
    const auto replaced = kept_.begin() + endedKeptFrom;
    std::rotate(before, replaced, kept_.end());
    releaseKept(kept_.size() - (endedKeptFrom - parentKeptFrom));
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
