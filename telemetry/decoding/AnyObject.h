// AnyObject.h: an object of an unregistered class, keeping every member as a dynamic one.
#pragma once

#include "telemetry/decoding/NativeClassInfo.h"
#include "telemetry/decoding/NativeObject.h"
#include "telemetry/decoding/RCObj.h"

#include <string>
#include <vector>

namespace NativeNolt {

class NativeNoltContext;
class NativeObjectInput;
class NoltArray;

// Member names in order, and one array holding their values in the same order. It is written back
// as a dynamic object of the class name it was read with, so it survives being copied.
class AnyObject final : public NativeObject {
public:
    explicit AnyObject(NativeNoltContext& context, std::string className = {});
    ~AnyObject() override;

    const NativeClassInfo& classInfo() const override { return info_; }
    void writeMembers(NativeObjectOutput&) override {}
    void readMember(NativeObjectInput& input, std::string_view name) override;
    void readDynamicMember(NativeObjectInput& input, std::string_view name) override;
    const char* nextDynamicName() override;
    void writeDynamicValue(NativeObjectOutput& output) override;

    const std::string& className() const { return info_.name; }
    const std::vector<std::string>& names() const { return names_; }
    NoltArray& values() { return *values_; }

protected:
    void dropReferences() override;

private:
    // Dynamic, no sealed members, the class name read; never referred to as traits.
    struct Info final : NativeClassInfo {
        explicit Info(std::string className) : name(std::move(className)) {}
        NativeObject* newInstance(NativeNoltContext& context) const override;
        const char* className() const override { return name.c_str(); }
        int32_t memberCount() const override { return 0; }
        const char* memberName(int32_t) const override { return nullptr; }
        bool isDynamic() const override { return true; }
        bool canBeReferenced() const override { return false; }
        std::string name;
    };

    Info info_;
    std::vector<std::string> names_;
    RCRef<NoltArray> values_;
    size_t nextName_ = 0;
    NativeObjectInput* valuesBeingWritten_ = nullptr;
};

}
