// NoltTypedArray.cpp: object vectors, whose elements are boxed NoltArrays owned by the vector.
#include "telemetry/decoding/NoltTypedArray.h"

#include "telemetry/decoding/NoltArray.h"

namespace NativeNolt {

// Each slot starts null and is then filled with its own new NoltArray, so a length of 3 makes
// three separate objects and a length of 0 makes none.
NoltTypedArray<NoltArray*>::NoltTypedArray(NativeNoltContext& context, uint32_t length, bool fixed,
    std::optional<std::string> typeName)
    : NoltVector<NoltArray*>(std::vector<NoltArray*>(length, nullptr), fixed, Accessed::none),
      typeName_(std::move(typeName))
{
    for (NoltArray*& element : elements_) {
        element = new NoltArray(context, false);
        // This is the reference that dropReferences later gives back.
        element->addRef();
    }
}

NoltTypedArray<NoltArray*>::~NoltTypedArray()
{
    dropReferences();
}

void NoltTypedArray<NoltArray*>::dropReferences()
{
    for (NoltArray*& element : elements_) {
        // The slot is nulled before the release, so a repeated call, such as the destructor's
        // after an earlier one, finds null and releases nothing twice.
        if (NoltArray* dropped = std::exchange(element, nullptr))
            dropped->release();
    }
}

}
