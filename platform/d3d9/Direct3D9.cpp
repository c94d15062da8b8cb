// The Direct3D 9 object of the software device: one adapter, its identifier, and device creation.
#include "platform/d3d9/Direct3D9.h"

#include "platform/d3d9/Device.h"
#include "platform/d3d9/DeviceCaps.h"

#include <cstring>
#include <new>

namespace d3d9sw {

namespace {

// Creates the entry object and, through it, devices. Device creation runs in a fixed order: clear
// the result, check the arguments, check availability, build and edit the caps, construct, then
// initialise; the pointer is handed out only after the last step succeeds. Test hooks can supply
// the adapter ids, edit the caps, turn on logging or force a failure at either creation step.
bool oneVertexProcessingMode(DWORD flags)
{
    const DWORD modes = flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                 D3DCREATE_MIXED_VERTEXPROCESSING);
    // Subtracting 1 and masking clears the lowest set bit, so zero means a single mode. Hardware
    // alone is 0x40 & 0x3F = 0 and passes; software with hardware is 0x60 & 0x5F = 0x40 and is
    // refused.
    return modes != 0 && (modes & (modes - 1)) == 0;
}

// A device without a display: windowed only, a back buffer of a format the device renders to.
bool acceptablePresentation(const D3DPRESENT_PARAMETERS& p)
{
    return p.Windowed && p.BackBufferCount <= 1 && p.SwapEffect >= D3DSWAPEFFECT_DISCARD &&
           p.SwapEffect <= D3DSWAPEFFECT_COPY && p.MultiSampleType <= D3DMULTISAMPLE_16_SAMPLES &&
           (p.BackBufferFormat == D3DFMT_UNKNOWN || p.BackBufferFormat == D3DFMT_A8R8G8B8) &&
           (!p.EnableAutoDepthStencil || p.AutoDepthStencilFormat == D3DFMT_D24S8);
}

}

Direct3D9::Direct3D9() : hooks_(currentTestHooks()) {}

ULONG Direct3D9::AddRef() { return ++references_; }

ULONG Direct3D9::Release()
{
    // Kept in a local because no member may be read once the object has deleted itself.
    const ULONG left = --references_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT Direct3D9::GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER9* pIdentifier)
{
    if (Adapter != D3DADAPTER_DEFAULT || !pIdentifier)
        return D3DERR_INVALIDCALL;
    // Fields not filled in below read as zero.
    std::memset(pIdentifier, 0, sizeof *pIdentifier);
    std::strcpy(pIdentifier->Driver, "d3d9sw");
    std::strcpy(pIdentifier->Description, "Software Direct3D 9 device");
    std::strcpy(pIdentifier->DeviceName, "\\\\.\\DISPLAY1");
    pIdentifier->VendorId = hooks_.vendorId;
    pIdentifier->DeviceId = hooks_.deviceId;
    return D3D_OK;
}

HRESULT Direct3D9::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                D3DPRESENT_PARAMETERS* pPresentationParameters,
                                IDirect3DDevice9** ppReturnedDeviceInterface)
{
    if (!ppReturnedDeviceInterface)
        return D3DERR_INVALIDCALL;
    *ppReturnedDeviceInterface = nullptr;
    if (Adapter != D3DADAPTER_DEFAULT || !pPresentationParameters || !oneVertexProcessingMode(BehaviorFlags) ||
        !acceptablePresentation(*pPresentationParameters))
        return D3DERR_INVALIDCALL;
    // Follows the argument checks, so a malformed call reports an invalid call even when the
    // device type is unavailable too.
    if (DeviceType != D3DDEVTYPE_HAL || hooks_.failCreateDevice)
        return D3DERR_NOTAVAILABLE;
    D3DCAPS9 caps = softwareDeviceCaps();
    // Edits must happen before construction, because the device keeps its caps as a constant
    // member.
    if (hooks_.editCaps)
        hooks_.editCaps(caps);
    Device* device = new (std::nothrow) Device(*this, caps, hooks_.logCalls);
    if (!device)
        return E_OUTOFMEMORY;
    if (const HRESULT hr = device->initialise(*pPresentationParameters); FAILED(hr)) {
        // Drops the reference the device was constructed with; the caller's pointer is still null.
        device->Release();
        return hr;
    }
    *ppReturnedDeviceInterface = device;
    return D3D_OK;
}

}

IDirect3D9* Direct3DCreate9(UINT SDKVersion)
{
    // A mismatched SDK version gives null, as does a failed allocation below.
    if (SDKVersion != D3D_SDK_VERSION || d3d9sw::currentTestHooks().failDirect3DCreate)
        return nullptr;
    return new (std::nothrow) d3d9sw::Direct3D9();
}
