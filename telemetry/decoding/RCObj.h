// RCObj.h: reference-counted values of the NativeNolt object model, cycle groups and RCRef.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace NativeNolt {

class RCObjGroup;

class RCObj {
public:
    RCObj() = default;
    RCObj(const RCObj&) = delete;
    RCObj& operator=(const RCObj&) = delete;
    virtual ~RCObj() = default;

    void addRef();
    void release();

    int32_t refCount() const { return count_; }
    RCObjGroup* group() const { return group_; }

protected:
    // Gives back every reference this object holds; a group calls it on all members before
    // destroying any, so that no destructor reaches a member already destroyed.
    virtual void dropReferences() {}

private:
    friend class RCObjGroup;
    int32_t count_ = 0;
    RCObjGroup* group_ = nullptr;
};

// The shared count of objects that refer to each other in a cycle; -1 while it is being built.
class RCObjGroup {
public:
    RCObjGroup() = default;
    RCObjGroup(const RCObjGroup&) = delete;
    RCObjGroup& operator=(const RCObjGroup&) = delete;

    void addMember(RCObj* object);
    void setCount(int32_t count) { count_ = count; }
    int32_t count() const { return count_; }
    const std::vector<RCObj*>& members() const { return members_; }

    // Makes every member drop its references, then deletes the members and the group itself.
    void destroy();

private:
    friend class RCObj;
    ~RCObjGroup() = default;

    int32_t count_ = -1;
    std::vector<RCObj*> members_;
};

// An owning reference: takes one reference on construction, gives it back on destruction.
template <typename T>
class RCRef {
public:
    RCRef() = default;
    RCRef(std::nullptr_t) {}
    explicit RCRef(T* object) : object_(object) { retain(); }
    RCRef(const RCRef& other) : object_(other.object_) { retain(); }
    RCRef(RCRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <typename U>
    RCRef(const RCRef<U>& other) : object_(other.get()) { retain(); }
    ~RCRef() { reset(); }

    RCRef& operator=(RCRef other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }

    void reset()
    {
        if (T* object = std::exchange(object_, nullptr))
            object->release();
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    void retain()
    {
        if (object_)
            object_->addRef();
    }

    T* object_ = nullptr;
};

template <typename T, typename... Args>
RCRef<T> makeRC(Args&&... args)
{
    return RCRef<T>(new T(std::forward<Args>(args)...));
}

}
