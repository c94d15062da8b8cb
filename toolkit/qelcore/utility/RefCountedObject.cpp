// Intrusive reference count.
#include "toolkit/qelcore/utility/RefCountedObject.h"

namespace qelcore::utility {

RefCountedObject::~RefCountedObject() = default;

void RefCountedObject::Release() const
{
    // fetch_sub returns the count before subtraction, so 1 marks the last reference.
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

}
