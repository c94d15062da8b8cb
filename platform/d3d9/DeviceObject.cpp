// Base of every object of the software device: COM reference counts, the device's bindings and its id.
#include "platform/d3d9/DeviceObject.h"

#include "platform/d3d9/Device.h"

namespace d3d9sw {

DeviceObject::DeviceObject(Device& device, bool holdsDevice)
    : device_(device), id_(device.nextObjectId()), holdsDevice_(holdsDevice)
{
    if (holdsDevice_)
        device_.AddRef();
}

ULONG DeviceObject::addPublic() { return ++public_; }

ULONG DeviceObject::releasePublic()
{
    const ULONG left = --public_;
    if (left == 0) {
        addBinding();  // keeps this object whole while the device lets go of it
        if (holdsDevice_)
            device_.Release();
        releaseBinding();
    }
    return left;
}

void DeviceObject::addBinding() { ++bindings_; }

void DeviceObject::releaseBinding()
{
    if (--bindings_ == 0 && public_ == 0)
        delete this;
}

}
