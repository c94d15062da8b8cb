// The capabilities the software device reports and enforces, before any test override.
#include "platform/d3d9/DeviceCaps.h"

namespace d3d9sw {

// Builds the capability table that CreateDevice may edit through a test hook and then gives to the
// device as its constant copy. Several entries are real limits and not just reports, because the
// device's setters compare their arguments with them. Sizes and counts that also dimension the
// state arrays come from the constants in DeviceCaps.h, which keeps both in step.
D3DCAPS9 softwareDeviceCaps()
{
    // Zeroed first, so a capability not named below is reported as absent.
    D3DCAPS9 caps{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = 0;
    caps.PrimitiveMiscCaps =
        D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_COLORWRITEENABLE;
    caps.RasterCaps = D3DPRASTERCAPS_SCISSORTEST;
    caps.ZCmpCaps = 0xFF;
    caps.AlphaCmpCaps = 0xFF;
    caps.SrcBlendCaps = 0x3FF;
    caps.DestBlendCaps = 0x3FF;
    caps.TextureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP |
                       D3DPTEXTURECAPS_MIPCUBEMAP;
    const DWORD pointAndLinear =
        D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    caps.TextureFilterCaps = pointAndLinear;
    caps.CubeTextureFilterCaps = pointAndLinear;
    caps.StretchRectFilterCaps = pointAndLinear;
    caps.MaxTextureWidth = kMaxTextureSize;
    caps.MaxTextureHeight = kMaxTextureSize;
    caps.MaxTextureAspectRatio = kMaxTextureSize;
    caps.MaxTextureRepeat = kMaxTextureSize;
    caps.MaxAnisotropy = 1;
    caps.StencilCaps = 0x1FF;
    caps.MaxTextureBlendStages = kTextureStages;
    caps.MaxSimultaneousTextures = kTextureStages;
    caps.MaxPrimitiveCount = 0xFFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.MaxStreams = kMaxStreams;
    // SetStreamSource enforces this: a stride of 255 is accepted and 256 is refused.
    caps.MaxStreamStride = 255;
    caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.MaxVertexShaderConst = kVertexConstants;
    caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    caps.PixelShader1xMaxValue = 1.0f;
    caps.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET | D3DDEVCAPS2_VERTEXELEMENTSCANSHARESTREAMOFFSET;
    caps.NumberOfAdaptersInGroup = 1;
    // SetRenderTarget compares its index with this, so index 0 is the one it accepts.
    caps.NumSimultaneousRTs = 1;
    // Filled in field order: flags, dynamic flow control depth, temporaries, static flow control
    // depth; PS20Caps adds instruction slots.
    caps.VS20Caps = {D3DVS20CAPS_PREDICATION, 24, 32, 4};
    caps.PS20Caps = {D3DPS20CAPS_ARBITRARYSWIZZLE | D3DPS20CAPS_GRADIENTINSTRUCTIONS | D3DPS20CAPS_PREDICATION |
                         D3DPS20CAPS_NODEPENDENTREADLIMIT | D3DPS20CAPS_NOTEXINSTRUCTIONLIMIT,
                     24, 32, 4, 512};
    caps.MaxVShaderInstructionsExecuted = 65535;
    caps.MaxPShaderInstructionsExecuted = 65535;
    caps.MaxVertexShader30InstructionSlots = 512;
    caps.MaxPixelShader30InstructionSlots = 512;
    return caps;
}

}
