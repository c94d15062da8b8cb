// Vertex and pixel shader objects: a created program of the shader machine behind its public interface.
#pragma once

#include "platform/d3d9/DeviceObject.h"
#include "platform/d3d9/shader/ShaderMachine.h"

namespace d3d9sw {

template <class Interface>
class Shader final : public ComObject<Interface> {
public:
    Shader(Device& device, ShaderProgram program);

    HRESULT GetFunction(void* pData, UINT* pSizeOfData) override;

    DeviceObject& bindingOwner() { return *this; }
    const ShaderProgram& program() const { return program_; }

private:
    const ShaderProgram program_;
};

using VertexShader = Shader<IDirect3DVertexShader9>;
using PixelShader = Shader<IDirect3DPixelShader9>;

extern template class Shader<IDirect3DVertexShader9>;
extern template class Shader<IDirect3DPixelShader9>;

}
