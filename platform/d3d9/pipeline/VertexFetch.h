// Reads the vertex shader's declared inputs out of the streams as the vertex declaration lays them out.
#pragma once

#include "platform/d3d9/DeviceState.h"
#include "platform/d3d9/shader/ShaderMachine.h"

#include <vector>

namespace d3d9sw {

class VertexFetch {
public:
    // Binds each declared input to the declaration's element of the same usage and usage index. False when a
    // bound element's bytes for vertices first..last (stream positions) lie outside its buffer.
    bool bind(const DeviceState& state, const ShaderProgram& program, std::uint64_t first, std::uint64_t last);

    // Fills lane `lane` of the inputs with vertex `vertex` (a stream position); unbound inputs read (0, 0, 0, 1).
    void fetch(std::uint64_t vertex, ShaderInputs& inputs, std::uint32_t lane) const;

private:
    struct Binding {
        std::uint32_t reg = 0;
        const std::uint8_t* bytes = nullptr;  // the element in vertex 0
        std::uint64_t stride = 0;
        BYTE type = D3DDECLTYPE_UNUSED;
    };

    std::vector<Binding> bindings_;
    std::vector<std::uint32_t> unbound_;
};

// Bytes one element of a declaration type takes; 0 for a type the device does not know.
std::uint32_t declTypeSize(BYTE type);

}
