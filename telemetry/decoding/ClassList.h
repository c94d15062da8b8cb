// ClassList.h: how a reader turns a class name into a class description.
#pragma once

namespace NativeNolt {

class NativeClassInfo;

class ClassList {
public:
    virtual ~ClassList() = default;
    virtual bool registerClass(const NativeClassInfo& info) = 0;
    // Never null: an unregistered name gets the AnyClassInfo.
    virtual const NativeClassInfo* findClass(const char* name) const = 0;
};

}
