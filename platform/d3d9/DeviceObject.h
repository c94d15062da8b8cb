// Base of every object of the software device: COM reference counts, the device's bindings and its id.
#pragma once

#include "platform/d3d9/D3D9.h"

#include <atomic>
#include <cstdint>

namespace d3d9sw {

class Device;

// An object lives while it has public references (AddRef/Release, as COM counts them) or bindings
// (the device's own hold on what is set into it, which COM counts do not show). An object with public
// references holds one public reference on its device, so the device outlives what the caller holds.
class DeviceObject {
public:
    DeviceObject(const DeviceObject&) = delete;
    DeviceObject& operator=(const DeviceObject&) = delete;
    virtual ~DeviceObject() = default;

    ULONG addPublic();
    ULONG releasePublic();
    void addBinding();
    void releaseBinding();

    Device& device() const { return device_; }
    std::uint64_t id() const { return id_; }

protected:
    // holdsDevice false: an object the device owns itself (its back buffer), which must not keep it alive.
    DeviceObject(Device& device, bool holdsDevice);

private:
    Device& device_;
    const std::uint64_t id_;
    const bool holdsDevice_;
    std::atomic<ULONG> public_{1};
    std::atomic<ULONG> bindings_{0};
};

template <class Interface>
class ComObject : public Interface, public DeviceObject {
public:
    ULONG AddRef() override { return addPublic(); }
    ULONG Release() override { return releasePublic(); }

protected:
    using DeviceObject::DeviceObject;
};

// The device's hold on an object set into it.
template <class T>
class Bound {
public:
    Bound() = default;
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;
    ~Bound() { reset(nullptr); }

    void reset(T* object)
    {
        if (object)
            object->bindingOwner().addBinding();
        T* old = object_;
        object_ = object;
        if (old)
            old->bindingOwner().releaseBinding();
    }
    T* get() const { return object_; }

private:
    T* object_ = nullptr;
};

}
