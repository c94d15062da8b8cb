// A software Direct3D 9 device to create shaders on outside a render stage.
#pragma once

#include "platform/d3d9/D3D9.h"

namespace quelt3d::shaders {

// A new device (the caller releases it), or null when none can be made.
IDirect3DDevice9* CreateSoftwareDevice();

}
