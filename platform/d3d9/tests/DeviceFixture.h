// A software device for the tests, and a holder that releases what a test made.
#pragma once

#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/TestHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace d3d9sw::testing {

// Releases its object at the end of the test; a test that checks counts releases by hand.
template <class T>
class Held {
public:
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held()
    {
        if (object_)
            object_->Release();
    }
    T** out() { return &object_; }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T* release() { return std::exchange(object_, nullptr); }

private:
    T* object_ = nullptr;
};

inline D3DPRESENT_PARAMETERS windowedParameters()
{
    D3DPRESENT_PARAMETERS parameters{};
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = 1;
    return parameters;
}

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetTestHooks();
        direct3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(direct3d_, nullptr);
        D3DPRESENT_PARAMETERS parameters = windowedParameters();
        ASSERT_EQ(direct3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                          &parameters, &device_),
                  D3D_OK);
    }

    void TearDown() override
    {
        if (device_)
            device_->Release();
        if (direct3d_)
            direct3d_->Release();
        resetTestHooks();
    }

    IDirect3DSurface9* renderTarget(UINT width, UINT height, D3DFORMAT format, Held<IDirect3DSurface9>& out)
    {
        EXPECT_EQ(device_->CreateRenderTarget(width, height, format, D3DMULTISAMPLE_NONE, 0, 0, out.out(), nullptr),
                  D3D_OK);
        return out.get();
    }

    IDirect3DSurface9* systemSurface(UINT width, UINT height, D3DFORMAT format, Held<IDirect3DSurface9>& out)
    {
        EXPECT_EQ(device_->CreateOffscreenPlainSurface(width, height, format, D3DPOOL_SYSTEMMEM, out.out(), nullptr),
                  D3D_OK);
        return out.get();
    }

    // Writes rows of packed texel bytes into a lockable surface.
    static void fill(IDirect3DSurface9* surface, const std::vector<std::uint8_t>& packed, std::size_t rowBytes)
    {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
        for (std::size_t row = 0; row * rowBytes < packed.size(); ++row)
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + row * std::size_t(locked.Pitch),
                        packed.data() + row * rowBytes, rowBytes);
        ASSERT_EQ(surface->UnlockRect(), D3D_OK);
    }

    // The packed rows of a lockable surface.
    static std::vector<std::uint8_t> read(IDirect3DSurface9* surface, std::size_t rowBytes, std::size_t rows)
    {
        std::vector<std::uint8_t> packed(rowBytes * rows);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (std::size_t row = 0; row < rows; ++row)
            std::memcpy(packed.data() + row * rowBytes,
                        static_cast<const std::uint8_t*>(locked.pBits) + row * std::size_t(locked.Pitch), rowBytes);
        EXPECT_EQ(surface->UnlockRect(), D3D_OK);
        return packed;
    }

    IDirect3D9* direct3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
};

}
