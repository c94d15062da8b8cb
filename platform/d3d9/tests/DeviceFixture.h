// A software device for the tests, and a holder that releases what a test made.
#pragma once

#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/TestHooks.h"
#include "platform/d3d9/shader/tests/TokenBuilder.h"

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

    // Draws a quad of `colour` into `target`, its corners clip positions (top left, top right, bottom left, bottom
    // right), culling nothing; the other states stay as the test set them.
    void drawConstantQuad(IDirect3DSurface9* target, const float (&corners)[4][4], const float (&colour)[4])
    {
        using namespace tokens;
        const Tokens passPosition = {
            vertexVersion(0),
            instruction(kDcl, 2), inputUsage(D3DDECLUSAGE_TEXCOORD, 0), destination(kInput, 0),
            instruction(kMov, 2), destination(kRastOut, kPositionOut), source(kInput, 0),
            kEndToken,
        };
        const Tokens constantColour = {
            pixelVersion(0),
            instruction(kMov, 2), destination(kColorOut, 0), source(kConst, 0),
            kEndToken,
        };
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
            D3DDECL_END(),
        };
        const std::uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
        Held<IDirect3DVertexShader9> vertexShader;
        Held<IDirect3DPixelShader9> pixelShader;
        Held<IDirect3DVertexBuffer9> vertices;
        Held<IDirect3DIndexBuffer9> indices;
        Held<IDirect3DVertexDeclaration9> declaration;
        ASSERT_EQ(device_->SetRenderTarget(0, target), D3D_OK);
        ASSERT_EQ(device_->CreateVertexShader(passPosition.data(), vertexShader.out()), D3D_OK);
        ASSERT_EQ(device_->CreatePixelShader(constantColour.data(), pixelShader.out()), D3D_OK);
        ASSERT_EQ(device_->SetVertexShader(vertexShader.get()), D3D_OK);
        ASSERT_EQ(device_->SetPixelShader(pixelShader.get()), D3D_OK);
        ASSERT_EQ(device_->SetPixelShaderConstantF(0, colour, 1), D3D_OK);
        ASSERT_EQ(device_->CreateVertexBuffer(sizeof corners, 0, 0, D3DPOOL_MANAGED, vertices.out(), nullptr), D3D_OK);
        ASSERT_EQ(device_->CreateIndexBuffer(sizeof quad, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, indices.out(), nullptr),
                  D3D_OK);
        void* data = nullptr;
        ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, corners, sizeof corners);
        vertices->Unlock();
        ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, quad, sizeof quad);
        indices->Unlock();
        ASSERT_EQ(device_->CreateVertexDeclaration(elements, declaration.out()), D3D_OK);
        ASSERT_EQ(device_->SetVertexDeclaration(declaration.get()), D3D_OK);
        ASSERT_EQ(device_->SetIndices(indices.get()), D3D_OK);
        ASSERT_EQ(device_->SetStreamSource(0, vertices.get(), 0, 16), D3D_OK);
        ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
        ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
        ASSERT_EQ(device_->EndScene(), D3D_OK);
    }

    IDirect3D9* direct3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
};

}
