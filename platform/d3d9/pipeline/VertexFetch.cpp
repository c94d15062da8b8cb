// Reads the vertex shader's declared inputs out of the streams as the vertex declaration lays them out.
#include "platform/d3d9/pipeline/VertexFetch.h"

#include <cstring>

namespace d3d9sw {

namespace {

// Copies through memcpy because stream offsets and strides need not place an element on a float's
// alignment, and a cast pointer would also break the aliasing rules.
float loadFloat(const std::uint8_t* at)
{
    float value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::uint16_t loadHalf(const std::uint8_t* at)
{
    std::uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The element's value with the components it lacks taken from (0, 0, 0, 1).
Float4 decode(BYTE type, const std::uint8_t* at)
{
    // Cases that fill fewer than four components rely on this default: FLOAT2 falls through y and
    // then x, so z stays 0 and w stays 1.
    Float4 v{0.0f, 0.0f, 0.0f, 1.0f};
    switch (type) {
    case D3DDECLTYPE_FLOAT4: v[3] = loadFloat(at + 12); [[fallthrough]];
    case D3DDECLTYPE_FLOAT3: v[2] = loadFloat(at + 8); [[fallthrough]];
    case D3DDECLTYPE_FLOAT2: v[1] = loadFloat(at + 4); [[fallthrough]];
    case D3DDECLTYPE_FLOAT1: v[0] = loadFloat(at); break;
    case D3DDECLTYPE_D3DCOLOR:
        // A D3DCOLOR lies in memory as blue, green, red, alpha, so bytes 0 and 2 change places:
        // bytes 0, 0, 255, 255 decode to (1, 0, 0, 1), opaque red.
        v = {float(at[2]) / 255.0f, float(at[1]) / 255.0f, float(at[0]) / 255.0f, float(at[3]) / 255.0f};
        break;
    // UBYTE4 keeps the integer values, so byte 255 reads as 255.0; only UBYTE4N divides by 255.
    case D3DDECLTYPE_UBYTE4: v = {float(at[0]), float(at[1]), float(at[2]), float(at[3])}; break;
    case D3DDECLTYPE_UBYTE4N:
        v = {float(at[0]) / 255.0f, float(at[1]) / 255.0f, float(at[2]) / 255.0f, float(at[3]) / 255.0f};
        break;
    case D3DDECLTYPE_FLOAT16_4:
        v[2] = halfToFloat(loadHalf(at + 4));
        v[3] = halfToFloat(loadHalf(at + 6));
        [[fallthrough]];
    case D3DDECLTYPE_FLOAT16_2:
        v[0] = halfToFloat(loadHalf(at));
        v[1] = halfToFloat(loadHalf(at + 2));
        break;
    default: break;
    }
    return v;
}

}

std::uint32_t declTypeSize(BYTE type)
{
    switch (type) {
    case D3DDECLTYPE_FLOAT1: return 4;
    case D3DDECLTYPE_FLOAT2: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    case D3DDECLTYPE_FLOAT4: return 16;
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_UBYTE4N:
    case D3DDECLTYPE_FLOAT16_2: return 4;
    case D3DDECLTYPE_FLOAT16_4: return 8;
    // bind() takes this 0 as a refusal, so a type added to decode() must get its size here too.
    default: return 0;
    }
}

bool VertexFetch::bind(const DeviceState& state, const ShaderProgram& program, std::uint64_t first,
                       std::uint64_t last)
{
    // Bindings hold raw pointers into the buffers' bytes. They serve fetch() only while those
    // bytes stay in place, and after a false return the two lists may be only partly filled.
    bindings_.clear();
    unbound_.clear();
    const VertexDeclaration* declaration = state.declaration.get();
    for (const DeclaredInput& input : program.inputs) {
        if (input.file != InputFile::Input)
            continue;
        // The search runs through the whole declaration, so the last element with the same usage
        // and index wins.
        const D3DVERTEXELEMENT9* match = nullptr;
        if (declaration)
            for (const D3DVERTEXELEMENT9& element : declaration->elements())
                if (element.Usage == input.usage && element.UsageIndex == input.usageIndex)
                    match = &element;
        const StreamSource* stream = match ? &state.streams[match->Stream] : nullptr;
        if (!stream || !stream->buffer.get()) {
            unbound_.push_back(input.index);
            continue;
        }
        const BufferBytes& bytes = stream->buffer.get()->bytes();
        // Widened to 64 bits before adding, so that a large stream offset cannot wrap. With offset
        // 16, element offset 12, stride 32, last 9 and a FLOAT3, start is 28 and end is 28 + 288 +
        // 12 = 328, the least length the buffer may have.
        const std::uint64_t start = std::uint64_t(stream->offset) + match->Offset;
        const std::uint64_t end = start + last * stream->stride + declTypeSize(match->Type);
        if (first > last || end > bytes.length() || declTypeSize(match->Type) == 0)
            return false;
        bindings_.push_back({input.index, bytes.bytes() + start, stream->stride, match->Type});
    }
    return true;
}

void VertexFetch::fetch(std::uint64_t vertex, ShaderInputs& inputs, std::uint32_t lane) const
{
    // bind() has already checked the range, so nothing is checked here: `vertex` must lie within
    // the first..last given to it.
    for (const Binding& binding : bindings_) {
        const Float4 value = decode(binding.type, binding.bytes + vertex * binding.stride);
        for (int i = 0; i < 4; ++i)
            inputs.v[binding.reg].value[i][lane] = value[i];
    }
    // Written for each vertex because VertexShading::shade zeroes the whole input set, which would
    // leave w at 0 instead of 1.
    for (const std::uint32_t reg : unbound_)
        for (int i = 0; i < 4; ++i)
            inputs.v[reg].value[i][lane] = i == 3 ? 1.0f : 0.0f;
}

}
