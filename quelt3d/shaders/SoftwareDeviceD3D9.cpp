// A software Direct3D 9 device to create shaders on outside a render stage.
#include "quelt3d/shaders/SoftwareDeviceD3D9.h"

namespace quelt3d::shaders {

IDirect3DDevice9* CreateSoftwareDevice()
{
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!direct3d)
        return nullptr;
    D3DPRESENT_PARAMETERS parameters{};
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = 1;
    IDirect3DDevice9* device = nullptr;
    if (FAILED(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
            &device)))
        device = nullptr;
    direct3d->Release();
    return device;
}

}
