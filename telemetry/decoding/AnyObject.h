// AnyObject.h: an object of an unregistered class, keeping every member as a dynamic one.
#pragma once

#include "telemetry/decoding/NativeObject.h"
#include "telemetry/decoding/RCObj.h"

#include <string>
#include <vector>

namespace NativeNolt {

class NativeNoltContext;
class NoltArray;

// Member names in order, and one array holding their values in the same order.
class AnyObject final : public NativeObject {
public:
    explicit AnyObject(NativeNoltContext& context);
    ~AnyObject() override;

    const NativeClassInfo& classInfo() const override;
    void writeMembers(NativeObjectOutput&) override {}
    void readMember(NativeObjectInput& input, std::string_view name) override;
    void readDynamicMember(NativeObjectInput& input, std::string_view name) override;

    const std::vector<std::string>& names() const { return names_; }
    NoltArray& values() { return *values_; }

protected:
    void dropReferences() override;

private:
    std::vector<std::string> names_;
    RCRef<NoltArray> values_;
};

}
