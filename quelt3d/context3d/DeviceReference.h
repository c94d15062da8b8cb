// One counted reference to a Direct3D 9 object, released when the holder goes.
#pragma once

#include <utility>

namespace quelt3d::Context3D {

template <class Interface>
class DeviceReference {
public:
    DeviceReference() = default;
    DeviceReference(const DeviceReference&) = delete;
    DeviceReference& operator=(const DeviceReference&) = delete;
    DeviceReference(DeviceReference&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    DeviceReference& operator=(DeviceReference&& other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }
    ~DeviceReference() { reset(); }

    void reset()
    {
        if (Interface* held = std::exchange(object_, nullptr))
            held->Release();
    }
    Interface* get() const { return object_; }
    Interface* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Where a creating call stores the new object; drops the one held.
    Interface** put()
    {
        reset();
        return &object_;
    }

private:
    Interface* object_ = nullptr;
};

}
