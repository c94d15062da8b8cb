// The kernel's script resources, embedded in the library at build time from kernel/scripts/ and
// found by name.
#pragma once

#include <cstddef>

namespace kernel {

struct KernelResource {
    const char* name;  // the script's file name without extension
    const char* data;  // followed by a zero byte
    size_t size;
};

extern const KernelResource kernelResources[];
extern const size_t kernelResourceCount;

// The resource of that name, compared without regard to case; null when there is none.
const KernelResource* findKernelResource(const char* name);

}
