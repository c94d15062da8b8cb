// NativeClassInfo.h: the description of a serialisable class: name, sealed members, factory.
#pragma once

#include <cstdint>

namespace NativeNolt {

class NativeNoltContext;
class NativeObject;

class NativeClassInfo {
public:
    NativeClassInfo() = default;
    NativeClassInfo(const NativeClassInfo&) = delete;
    NativeClassInfo& operator=(const NativeClassInfo&) = delete;
    virtual ~NativeClassInfo() = default;

    // A new object of count 0, or null when the class is never read.
    virtual NativeObject* newInstance(NativeNoltContext& context) const = 0;
    virtual const char* className() const = 0;
    virtual int32_t memberCount() const = 0;
    // Null out of range.
    virtual const char* memberName(int32_t index) const = 0;
    virtual bool isDynamic() const { return false; }
    virtual bool deleteWithList() const { return false; }
    // False for a description that lives with one object: writers never refer to its traits.
    virtual bool canBeReferenced() const { return true; }
};

}
