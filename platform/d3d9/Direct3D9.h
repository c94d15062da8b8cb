// The Direct3D 9 object of the software device: one adapter, its identifier, and device creation.
#pragma once

#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/TestHooks.h"

#include <atomic>

namespace d3d9sw {

class Direct3D9 final : public IDirect3D9 {
public:
    // Takes the test hooks as they stand now.
    Direct3D9();

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER9* pIdentifier) override;
    HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                         D3DPRESENT_PARAMETERS* pPresentationParameters,
                         IDirect3DDevice9** ppReturnedDeviceInterface) override;

private:
    ~Direct3D9() = default;

    const TestHooks hooks_;
    std::atomic<ULONG> references_{1};
};

}
