// ClassListImpl.h: a class list over a VarHashTable keyed by each info's own class name.
#pragma once

#include "telemetry/decoding/ClassList.h"
#include "telemetry/decoding/VarHashTable.h"

namespace NativeNolt {

class ClassListImpl final : public ClassList {
public:
    ClassListImpl();
    ~ClassListImpl() override;
    ClassListImpl(const ClassListImpl&) = delete;
    ClassListImpl& operator=(const ClassListImpl&) = delete;

    // Registering a name again replaces the earlier info.
    bool registerClass(const NativeClassInfo& info) override;
    const NativeClassInfo* findClass(const char* name) const override;

private:
    telemetry::VarHashTable table_;
};

}
