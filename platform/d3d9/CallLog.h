// Text of one device call for the test call log: the call's name and its arguments.
#pragma once

#include "platform/d3d9/DeviceObject.h"
#include "platform/d3d9/TestHooks.h"

#include <string>
#include <type_traits>

namespace d3d9sw {

// Constant registers as the log shows them: count vectors of four floats.
struct FloatVectors {
    const float* data;
    UINT count;
};

std::string describeArgument(const RECT* rect);
std::string describeArgument(const POINT* point);
std::string describeArgument(const D3DVIEWPORT9* viewport);
std::string describeArgument(const FloatVectors& vectors);
std::string describeArgument(float value);
std::string describeObject(const DeviceObject* object);

template <class T>
std::string describeArgument(const T& value)
{
    if constexpr (std::is_pointer_v<T>) {
        return describeObject(value ? dynamic_cast<const DeviceObject*>(value) : nullptr);
    } else if constexpr (std::is_enum_v<T>) {
        return std::to_string(std::underlying_type_t<T>(value));
    } else {
        static_assert(std::is_integral_v<T>, "a call argument the log cannot show");
        return std::to_string(value);
    }
}

template <class... Args>
std::string formatCall(const char* name, const Args&... args)
{
    std::string line = name;
    line += '(';
    const char* separator = "";
    ((line += separator, line += describeArgument(args), separator = ", "), ...);
    static_cast<void>(separator);
    line += ')';
    return line;
}

}
