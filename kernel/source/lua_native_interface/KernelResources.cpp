// Finding the kernel's script resources by name.
#include "kernel/source/lua_native_interface/KernelResources.h"

#include <strings.h>

namespace kernel {

// Scans the embedded resources in order and returns the first whose name matches; a null name
// skips the loop and gives null.
const KernelResource* findKernelResource(const char* name)
{
    for (size_t index = 0; name && index < kernelResourceCount; ++index) {
        if (strcasecmp(kernelResources[index].name, name) == 0)
            return &kernelResources[index];
    }
    return nullptr;
}

}
