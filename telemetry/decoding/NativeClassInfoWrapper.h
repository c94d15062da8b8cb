// NativeClassInfoWrapper.h: the class description a reader makes from inline traits.
#pragma once

#include "telemetry/decoding/NativeClassInfo.h"

#include <string>
#include <string_view>
#include <vector>

namespace NativeNolt {

// Makes objects and names the class as the registered info does; members and dynamic flag as read.
class NativeClassInfoWrapper final : public NativeClassInfo {
public:
    NativeClassInfoWrapper(const NativeClassInfo& registered, std::string nameRead, bool dynamic)
        : registered_(registered), nameRead_(std::move(nameRead)), dynamic_(dynamic)
    {
    }

    void addMemberName(std::string_view name) { members_.emplace_back(name); }

    // An unregistered class makes AnyObjects that keep the class name read.
    NativeObject* newInstance(NativeNoltContext& context) const override;
    const char* className() const override { return registered_.className(); }
    int32_t memberCount() const override { return static_cast<int32_t>(members_.size()); }
    const char* memberName(int32_t index) const override
    {
        return index >= 0 && index < memberCount() ? members_[static_cast<size_t>(index)].c_str() : nullptr;
    }
    bool isDynamic() const override { return dynamic_; }
    const NativeClassInfo& registered() const { return registered_; }

private:
    const NativeClassInfo& registered_;
    std::string nameRead_;
    std::vector<std::string> members_;
    bool dynamic_;
};

}
