// A counted reference to a render-stage resource.
#pragma once

#include <utility>

namespace quelt3d::Context3D {

// Owns one count on the resource it points at. Constructing from a pointer or copying retains,
// moving hands the count over, and reset or destruction releases it.
template <class R>
class ResourceRef {
public:
    ResourceRef() = default;
    // Takes a reference of its own.
    explicit ResourceRef(R* resource) : resource_(resource)
    {
        if (resource_)
            resource_->retain();
    }
    ResourceRef(const ResourceRef& other) : ResourceRef(other.resource_) {}
    ResourceRef(ResourceRef&& other) noexcept : resource_(std::exchange(other.resource_, nullptr)) {}
    // The argument is already its own reference, so after the swap its destructor releases the old
    // resource, even on self-assignment.
    ResourceRef& operator=(ResourceRef other) noexcept
    {
        std::swap(resource_, other.resource_);
        return *this;
    }
    ~ResourceRef() { reset(); }

    void reset()
    {
        if (R* held = std::exchange(resource_, nullptr))
            held->release();
    }
    R* get() const { return resource_; }
    R* operator->() const { return resource_; }
    R& operator*() const { return *resource_; }
    explicit operator bool() const { return resource_ != nullptr; }

private:
    R* resource_ = nullptr;
};

}
