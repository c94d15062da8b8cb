// Intrusive reference count.
#include "toolkit/qelcore/utility/RefCountedObject.h"

namespace qelcore::utility {

RefCountedObject::~RefCountedObject() = default;

void RefCountedObject::Release() const
{
    if (--count_ == 0)
        delete this;
}

}
