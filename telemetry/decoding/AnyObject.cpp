// AnyObject.cpp: the AnyClassInfo and the objects it makes.
#include "telemetry/decoding/AnyObject.h"

#include "telemetry/decoding/AnyClassInfo.h"
#include "telemetry/decoding/NoltArray.h"

namespace NativeNolt {

const AnyClassInfo& AnyClassInfo::instance()
{
    static const AnyClassInfo info;
    return info;
}

NativeObject* AnyClassInfo::newInstance(NativeNoltContext& context) const
{
    return new AnyObject(context);
}

AnyObject::AnyObject(NativeNoltContext& context) : values_(makeRC<NoltArray>(context, true)) {}

AnyObject::~AnyObject() = default;

void AnyObject::dropReferences()
{
    if (values_)
        values_->releaseObjects();
}

const NativeClassInfo& AnyObject::classInfo() const
{
    return AnyClassInfo::instance();
}

void AnyObject::readMember(NativeObjectInput& input, std::string_view name)
{
    readDynamicMember(input, name);
}

void AnyObject::readDynamicMember(NativeObjectInput& input, std::string_view name)
{
    if (!values_)
        return;
    names_.emplace_back(name);
    if (!values_->addFrom(input))
        names_.pop_back();
}

}
