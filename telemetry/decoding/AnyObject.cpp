// AnyObject.cpp: the AnyClassInfo and the objects it makes.
#include "telemetry/decoding/AnyObject.h"

#include "telemetry/decoding/AnyClassInfo.h"
#include "telemetry/decoding/NativeObjectOutput.h"
#include "telemetry/decoding/NoltArray.h"

namespace NativeNolt {

// Keeps the members of an object of an unregistered class as two parallel lists, names and values,
// and hands them out again for writing. Writing alternates: nextDynamicName() gives a name, then
// writeDynamicValue() copies the value at the shared read position, until a null name ends the
// round.
const AnyClassInfo& AnyClassInfo::instance()
{
    static const AnyClassInfo info;
    return info;
}

NativeObject* AnyClassInfo::newInstance(NativeNoltContext& context) const
{
    return new AnyObject(context);
}

NativeObject* AnyObject::Info::newInstance(NativeNoltContext& context) const
{
    return new AnyObject(context, name);
}

AnyObject::AnyObject(NativeNoltContext& context, std::string className)
    : info_(std::move(className)), values_(makeRC<NoltArray>(context, true))
{
}

AnyObject::~AnyObject() = default;

void AnyObject::dropReferences()
{
    if (values_)
        values_->releaseObjects();
}

void AnyObject::readMember(NativeObjectInput& input, std::string_view name)
{
    readDynamicMember(input, name);
}

void AnyObject::readDynamicMember(NativeObjectInput& input, std::string_view name)
{
    names_.emplace_back(name);
    // The name is taken back when its value cannot be read, otherwise every later name would be
    // paired with the wrong value.
    if (!values_->addFrom(input))
        names_.pop_back();
}

const char* AnyObject::nextDynamicName()
{
    if (nextName_ == 0)
        valuesBeingWritten_ = &values_->values();
    if (nextName_ < names_.size() && nextName_ < values_->denseCount())
        return names_[nextName_++].c_str();
    // Starting over at 0 lets the same object be written again after a finished round.
    nextName_ = 0;
    valuesBeingWritten_ = nullptr;
    return nullptr;
}

void AnyObject::writeDynamicValue(NativeObjectOutput& output)
{
    // The name has already been handed out, so a null stands in for a value that cannot be copied.
    if (!valuesBeingWritten_ || !valuesBeingWritten_->copyValue(output))
        output.writeNull();
}

}
