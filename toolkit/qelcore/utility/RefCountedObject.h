// Intrusively counted objects: the last release deletes the object through its virtual destructor. Counts change
// atomically, so references may be taken and released on any thread.
#pragma once

#include <boost/intrusive_ptr.hpp>

#include <atomic>
#include <cstdint>

namespace qelcore::utility {

class RefCountedObject {
public:
    RefCountedObject() = default;
    // A copy is a new object: it starts without references.
    RefCountedObject(const RefCountedObject&) {}
    RefCountedObject& operator=(const RefCountedObject&) { return *this; }
    virtual ~RefCountedObject();

    void AddRef() const { count_.fetch_add(1, std::memory_order_relaxed); }
    void Release() const;
    int32_t GetRefCount() const { return count_.load(std::memory_order_relaxed); }

protected:
    // Two bytes a subclass may use for flags of its own.
    uint8_t refFlags_[2] = {0, 0};

private:
    mutable std::atomic<int32_t> count_{0};
};

inline void intrusive_ptr_add_ref(const RefCountedObject* object) { object->AddRef(); }
inline void intrusive_ptr_release(const RefCountedObject* object) { object->Release(); }

}
