// SimpleClassInfo.h: a static class description with a fixed table of sealed member names.
#pragma once

#include "telemetry/decoding/NativeClassInfo.h"

#include <cstdint>
#include <type_traits>

namespace NativeNolt {

// T is made by newInstance when it is default-constructible; write-only classes give null.
template <typename T>
class SimpleClassInfo final : public NativeClassInfo {
public:
    template <int32_t N>
    SimpleClassInfo(const char* name, const char* const (&members)[N]) : name_(name), members_(members), count_(N)
    {
    }

    NativeObject* newInstance(NativeNoltContext& context) const override
    {
        if constexpr (std::is_constructible_v<T, NativeNoltContext&>)
            return new T(context);
        else if constexpr (std::is_default_constructible_v<T>)
            return new T();
        else
            return nullptr;
    }

    const char* className() const override { return name_; }
    int32_t memberCount() const override { return count_; }
    const char* memberName(int32_t index) const override
    {
        return index >= 0 && index < count_ ? members_[index] : nullptr;
    }

private:
    const char* name_;
    const char* const* members_;
    int32_t count_;
};

}
