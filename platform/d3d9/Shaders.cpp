// Vertex and pixel shader objects: a created program of the shader machine behind its public interface.
#include "platform/d3d9/Shaders.h"

#include "platform/d3d9/Device.h"

#include <algorithm>

namespace d3d9sw {

// Turns a stream of shader tokens into an object and gives its program back to the device and to
// callers. Both public create calls go through one template, which reads the tokens, checks the
// kind of program and allocates the object. The program is const from then on, so GetFunction and
// programOf read it without further checks.
template <class Interface>
Shader<Interface>::Shader(Device& device, ShaderProgram program)
    : ComObject<Interface>(device, true), program_(std::move(program))
{
}

template <class Interface>
HRESULT Shader<Interface>::GetFunction(void* pData, UINT* pSizeOfData)
{
    if (!pSizeOfData)
        return D3DERR_INVALIDCALL;
    const UINT size = UINT(program_.tokens.size() * sizeof(DWORD));
    // A null buffer asks for the size alone, in bytes: 5 tokens give 20. A buffer that is too
    // small fails before anything is copied.
    if (pData) {
        if (*pSizeOfData < size)
            return D3DERR_INVALIDCALL;
        std::copy(program_.tokens.begin(), program_.tokens.end(), static_cast<DWORD*>(pData));
    }
    *pSizeOfData = size;
    return D3D_OK;
}

// The header declares these instantiations extern, so their members are emitted here; without
// these lines its users would not link.
template class Shader<IDirect3DVertexShader9>;
template class Shader<IDirect3DPixelShader9>;

// The cast is unchecked: the shader must be one that this device code created, not another
// implementation of the interface.
const ShaderProgram& programOf(IDirect3DVertexShader9& shader) { return static_cast<VertexShader&>(shader).program(); }

const ShaderProgram& programOf(IDirect3DPixelShader9& shader) { return static_cast<PixelShader&>(shader).program(); }

HRESULT Device::CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader)
{
    return createShader<VertexShader>("CreateVertexShader", ShaderKind::Vertex, pFunction, ppShader);
}

HRESULT Device::CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader)
{
    return createShader<PixelShader>("CreatePixelShader", ShaderKind::Pixel, pFunction, ppShader);
}

template <class Object, class Interface>
HRESULT Device::createShader(const char* call, ShaderKind kind, const DWORD* function, Interface** out)
{
    logCall(call);
    if (!function || !out)
        return D3DERR_INVALIDCALL;
    ShaderProgram program;
    std::string error;
    // The public call carries no token count, hence SIZE_MAX. Tokens of the other kind are refused
    // even when they read well.
    if (!readShader(function, SIZE_MAX, program, error) || program.kind != kind)
        return D3DERR_INVALIDCALL;
    *out = new (std::nothrow) Object(*this, std::move(program));
    return *out ? D3D_OK : E_OUTOFMEMORY;
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* pShader)
{
    logCall("SetVertexShader", pShader);
    return bind(state_.vertexShader, pShader);
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* pShader)
{
    logCall("SetPixelShader", pShader);
    return bind(state_.pixelShader, pShader);
}

}
