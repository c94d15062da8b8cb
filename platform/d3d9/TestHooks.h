// Process-wide switches for tests of the software device: failed creation, adapter ids, caps and a call log.
#pragma once

#include "platform/d3d9/D3D9Types.h"

#include <functional>
#include <string>
#include <vector>

namespace d3d9sw {

// Taken by Direct3DCreate9: set them before it; its devices keep what it took.
struct TestHooks {
    bool failDirect3DCreate = false;  // Direct3DCreate9 answers null
    bool failCreateDevice = false;    // CreateDevice answers D3DERR_NOTAVAILABLE
    DWORD vendorId = 0;
    DWORD deviceId = 0;
    std::function<void(D3DCAPS9&)> editCaps;  // changes the caps a device reports and enforces
    bool logCalls = false;                    // devices made now append one line per call to the log
};

void setTestHooks(TestHooks hooks);
void resetTestHooks();
TestHooks currentTestHooks();

// Lines such as "SetRenderState(7, 1)"; objects appear as #N in their device's creation order.
void appendCallLog(std::string line);
std::vector<std::string> takeCallLog();

}
