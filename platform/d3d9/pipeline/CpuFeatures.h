// Which of the vector extensions that the device's wider paths use the processor has.
#pragma once

// Whether the build holds the quad filters for wider vectors and chooses among them when the program is loaded. GCC's
// builds do. Clang's take the four-lane filters, which give the same bytes: clang refuses a load-time chooser of
// internal linkage, and a vector wider than 128 bits handed to the shared helpers, which are built for any x86-64.
#if defined(__clang__)
#define D3D9SW_QUAD_VECTOR_PATHS 0
#else
#define D3D9SW_QUAD_VECTOR_PATHS 1
#endif

namespace d3d9sw {

// Asked of the processor at each call, so safe in load-time choosers, which run before any sanitizer's runtime is
// ready: no sanitizer instruments these.
[[gnu::no_sanitize("address", "undefined", "thread")]] inline bool processorHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

[[gnu::no_sanitize("address", "undefined", "thread")]] inline bool processorHasAvx512()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
}

// The same, asked once: for paths chosen while the program runs.
inline bool hasAvx2()
{
    static const bool has = processorHasAvx2();
    return has;
}

inline bool hasAvx512()
{
    static const bool has = processorHasAvx512();
    return has;
}

}
