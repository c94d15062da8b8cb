// Process-wide hooks: how the io library opens named files, and the application's main window.
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <cstdio>

using KrFOpenHook = FILE* (*)(const char* path, const char* mode);

// Null restores fopen.
ZT_API void KrHooks_setFOpenHook(KrFOpenHook hook);
ZT_API void KrHooks_setMainWindow(void* window);

namespace kernel {

void* mainWindow();

}
