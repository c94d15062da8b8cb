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

// The program of a shader the device created.
const ShaderProgram& programOf(IDirect3DVertexShader9& shader);
const ShaderProgram& programOf(IDirect3DPixelShader9& shader);

// Runs one created shader outside a draw on four lanes of inputs, with texld sampling through `sampler` (null: every
// texture reads as unbound); fills the outputs it writes and returns the lanes texkill killed.
template <class Interface>
std::uint32_t runCreatedShader(Interface& shader, const ShaderInputs& inputs, const ShaderConstants& constants,
                               ShaderSampler* sampler, ShaderOutputs& outputs)
{
    return runShader(programOf(shader), inputs, constants, sampler, outputs, kAllLanes);
}

}
