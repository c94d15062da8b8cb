// Everything set into the device that a draw reads: render, sampler and stage states, bindings, constants.
#include "platform/d3d9/DeviceState.h"

namespace d3d9sw {

namespace {

// Gives a new device the state Direct3D 9 applications expect before they set anything. Each
// helper fills one table indexed directly by the Direct3D enum value, and the constructor copies
// the sampler table to every sampler and builds a separate table for each texture stage. Bindings
// start empty and shader constants start at zero.
std::array<DWORD, kRenderStates> defaultRenderStates()
{
    // States not assigned below stay zero, which leaves switches such as blending and the scissor
    // test off.
    std::array<DWORD, kRenderStates> states{};
    states[D3DRS_FILLMODE] = D3DFILL_SOLID;
    states[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    states[D3DRS_ZWRITEENABLE] = 1;
    states[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    states[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    states[D3DRS_CULLMODE] = D3DCULL_CCW;
    states[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    for (D3DRENDERSTATETYPE op : {D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_CCW_STENCILFAIL,
                                  D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS})
        states[op] = D3DSTENCILOP_KEEP;
    states[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    states[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
    states[D3DRS_STENCILMASK] = 0xFFFFFFFF;
    states[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    states[D3DRS_CLIPPING] = 1;
    states[D3DRS_COLORWRITEENABLE] = 0xF;
    states[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
    return states;
}

std::array<DWORD, kSamplerStates> defaultSamplerStates()
{
    std::array<DWORD, kSamplerStates> states{};
    states[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    states[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    states[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    states[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    states[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    states[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    states[D3DSAMP_MAXANISOTROPY] = 1;
    return states;
}

// Only stage 0 starts enabled; stage 1 and up start disabled, each with its own number as texture
// coordinate index.
std::array<DWORD, kTextureStageStates> defaultStageStates(UINT stage)
{
    std::array<DWORD, kTextureStageStates> states{};
    states[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    states[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    states[D3DTSS_TEXCOORDINDEX] = stage;
    return states;
}

}

// Four floats per register: 256 vertex registers make 1024 floats and 224 pixel registers make
// 896. setConstants derives its limit from these sizes, so they must not change later.
DeviceState::DeviceState()
    : renderStates(defaultRenderStates()),
      vertexConstants(kVertexConstants * 4, 0.0f),
      pixelConstants(kPixelConstants * 4, 0.0f)
{
    samplerStates.fill(defaultSamplerStates());
    for (UINT stage = 0; stage < kTextureStages; ++stage)
        textureStageStates[stage] = defaultStageStates(stage);
}

}
