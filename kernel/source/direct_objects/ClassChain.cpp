// Walks up a class's superclass chain.
#include "kernel/source/direct_objects/DirectObjectInternals.h"

#include <cstring>

namespace kernel::direct_objects {

const ZtDirectObjectClass stubGcClass = {nullptr, "stub_gc_class", 0, nullptr, nullptr, nullptr, nullptr, nullptr};
// The addresses of these two serve as table keys; their values are not used.
char exactClassKey;
char classNameKey;

const char* nameOf(const ZtDirectObjectClass* objectClass)
{
    return objectClass->name ? objectClass->name : "< anonymous >";
}

// A size of 0 means "inherited": a class with size 0 below a superclass with size 16 gets 16. The
// result is 0 when no class in the chain gives a size.
size_t instanceSizeOf(const ZtDirectObjectClass* objectClass)
{
    for (; objectClass; objectClass = objectClass->superclass)
        if (objectClass->instanceSize)
            return objectClass->instanceSize;
    return 0;
}

decltype(ZtDirectObjectClass::copy) copyFunctionOf(const ZtDirectObjectClass* objectClass)
{
    // A class that sets its own size but no copy function stops the walk with null. A superclass's
    // copy function is thus not applied to a layout it does not know, and such instances cannot be
    // packed or copied.
    for (; objectClass; objectClass = objectClass->superclass)
        if (objectClass->instanceSize || objectClass->copy)
            return objectClass->copy;
    return nullptr;
}

ZtDirectObjectFunction findMethod(const ZtDirectObjectClass* objectClass, const char* name)
{
    for (; objectClass; objectClass = objectClass->superclass)
        for (const ZtDirectObjectMethod* method = objectClass->methods; method && method->name; ++method)
            if (std::strcmp(method->name, name) == 0)
                return method->function;
    return nullptr;
}

}

int ZtDirectObject_classHasSuperclass(const ZtDirectObjectClass* objectClass, const ZtDirectObjectClass* superclass)
{
    // A class counts as its own superclass, but null matches nothing.
    if (!superclass)
        return 0;
    for (; objectClass; objectClass = objectClass->superclass)
        if (objectClass == superclass)
            return 1;
    return 0;
}
