// NativeClassInfoWrapper.cpp: making the objects of classes described by inline traits.
#include "telemetry/decoding/NativeClassInfoWrapper.h"

#include "telemetry/decoding/AnyClassInfo.h"
#include "telemetry/decoding/AnyObject.h"

namespace NativeNolt {

NativeObject* NativeClassInfoWrapper::newInstance(NativeNoltContext& context) const
{
    if (&registered_ == &AnyClassInfo::instance())
        return new AnyObject(context, nameRead_);
    return registered_.newInstance(context);
}

}
