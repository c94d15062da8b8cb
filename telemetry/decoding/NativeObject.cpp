// NativeObject.cpp: the default handling of dynamic members.
#include "telemetry/decoding/NativeObject.h"

#include "telemetry/decoding/NativeObjectInput.h"

namespace NativeNolt {

void NativeObject::readDynamicMember(NativeObjectInput& input, std::string_view)
{
    input.skipValue();
}

}
