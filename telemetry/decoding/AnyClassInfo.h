// AnyClassInfo.h: the one class description that serves every unregistered class name.
#pragma once

#include "telemetry/decoding/NativeClassInfo.h"

namespace NativeNolt {

// The empty name, no members, not dynamic; its objects are AnyObjects.
class AnyClassInfo final : public NativeClassInfo {
public:
    static const AnyClassInfo& instance();

    NativeObject* newInstance(NativeNoltContext& context) const override;
    const char* className() const override { return ""; }
    int32_t memberCount() const override { return 0; }
    const char* memberName(int32_t) const override { return ""; }
};

}
