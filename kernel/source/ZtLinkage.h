// Linkage of the functions the kernel exports: plain C names, listed in kernel/Tessivar.map.
#pragma once

#define ZT_API extern "C"
