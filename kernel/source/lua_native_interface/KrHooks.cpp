// Process-wide hooks: the io library's file opening and the application's main window.
#include "kernel/source/lua_native_interface/KrHooks.h"

#include "liohook.h"

#include <atomic>

namespace {

std::atomic<void*> sMainWindow{nullptr};

}

void KrHooks_setFOpenHook(KrFOpenHook hook)
{
    luai_setfopen(hook);
}

void KrHooks_setMainWindow(void* window)
{
    sMainWindow = window;
}

namespace kernel {

void* mainWindow()
{
    return sMainWindow;
}

}
