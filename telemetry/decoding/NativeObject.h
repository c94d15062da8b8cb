// NativeObject.h: a serialisable object of the NativeNolt model and its dynamic-member iterator.
#pragma once

#include "telemetry/decoding/RCObj.h"

#include <string_view>

namespace NativeNolt {

class NativeClassInfo;
class NativeObjectInput;
class NativeObjectOutput;

class IDynamicPropertyIterator {
public:
    virtual ~IDynamicPropertyIterator() = default;
    // The next dynamic member name, or null after the last.
    virtual const char* nextDynamicName() = 0;
    virtual void writeDynamicValue(NativeObjectOutput& output) = 0;
};

class NativeObject : public RCObj, public IDynamicPropertyIterator {
public:
    virtual const NativeClassInfo& classInfo() const = 0;
    // Writes the sealed values in the order of the class info's member names.
    virtual void writeMembers(NativeObjectOutput& output) = 0;
    virtual void readMember(NativeObjectInput& input, std::string_view name) = 0;
    // Reads one value of any type and drops it.
    virtual void readDynamicMember(NativeObjectInput& input, std::string_view name);
    // A transient object is never recorded in an object reference table.
    virtual bool isTransient() const { return false; }

    const char* nextDynamicName() override { return nullptr; }
    void writeDynamicValue(NativeObjectOutput&) override {}
};

}
