// Hand-built shader tokens for the tests: version, instruction and parameter tokens.
#pragma once

#include "platform/d3d9/shader/ShaderTokens.h"

#include <cstdint>
#include <vector>

namespace d3d9sw::testing {

using Tokens = std::vector<std::uint32_t>;

constexpr std::uint32_t kXyzw = 0xE4;  // the identity swizzle
constexpr std::uint32_t kEndToken = tokens::kEnd;

constexpr std::uint32_t vertexVersion(std::uint32_t minor) { return tokens::kVertexVersionPrefix | 0x200 | minor; }
constexpr std::uint32_t pixelVersion(std::uint32_t minor) { return tokens::kPixelVersionPrefix | 0x200 | minor; }

constexpr std::uint32_t instruction(std::uint32_t opcode, std::uint32_t length, std::uint32_t controls = 0,
                                    bool predicated = false)
{
    return opcode | controls << 16 | length << 24 | std::uint32_t(predicated) << 28;
}

constexpr std::uint32_t parameter(std::uint32_t type, std::uint32_t number)
{
    return 0x80000000U | (type & 7) << 28 | (type & 0x18) << 8 | number;
}

constexpr std::uint32_t destination(std::uint32_t type, std::uint32_t number, std::uint32_t mask = 0xF,
                                    std::uint32_t modifier = 0)
{
    return parameter(type, number) | mask << 16 | modifier << 20;
}

constexpr std::uint32_t source(std::uint32_t type, std::uint32_t number, std::uint32_t swizzle = kXyzw,
                               std::uint32_t modifier = 0)
{
    return parameter(type, number) | swizzle << 16 | modifier << 24;
}

// dcl's usage token for an input with a usage, or for a sampler with a texture type.
constexpr std::uint32_t inputUsage(std::uint32_t usage, std::uint32_t index = 0)
{
    return 0x80000000U | usage | index << 16;
}
constexpr std::uint32_t samplerType(std::uint32_t type) { return 0x80000000U | type << 27; }

}
