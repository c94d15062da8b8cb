// DummyDictionaryImpl.cpp: consuming and dropping dictionary entries.
#include "telemetry/decoding/DummyDictionaryImpl.h"

#include "telemetry/decoding/NativeObjectInput.h"

namespace NativeNolt {

// Skips two values for each entry, which moves the input past the dictionary. The count drops to 0
// only if every skip succeeds.
bool DummyDictionaryImpl::readEntries(NativeObjectInput& input)
{
    for (uint32_t entry = 0; entry < entryCount(); ++entry) {
        if (!input.skipValue() || !input.skipValue())
            return false;
    }
    setEntryCount(0);
    return true;
}

}
