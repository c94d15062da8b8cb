// NoltDictionary.h: a dictionary value, which reads and writes its own entries.
#pragma once

#include "telemetry/decoding/RCObj.h"

#include <cstdint>

namespace NativeNolt {

class NativeObjectInput;
class NativeObjectOutput;

class NoltDictionary : public RCObj {
public:
    NoltDictionary(uint32_t entryCount, bool weakKeys) : entryCount_(entryCount), weakKeys_(weakKeys) {}

    uint32_t entryCount() const { return entryCount_; }
    bool hasWeakKeys() const { return weakKeys_; }

    virtual bool readEntries(NativeObjectInput& input) = 0;
    // Writes entryCount() key and value pairs.
    virtual void writeEntries(NativeObjectOutput& output) = 0;

protected:
    void setEntryCount(uint32_t count) { entryCount_ = count; }

private:
    uint32_t entryCount_;
    bool weakKeys_;
};

}
