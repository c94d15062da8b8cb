// Measuring Direct3D 9 token streams: instruction slots, registers used and dependent texture reads, against the
// limits of the target shader model.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quelt3d::shaders {

struct ShaderMeasure {
    std::uint32_t slots = 0;
    std::uint32_t arithmetic = 0;
    std::uint32_t texture = 0;
    std::int32_t highestConstant = -1;  // -1: none used
    std::int32_t highestTemporary = -1;
    std::int32_t highestTexCoord = -1;  // t# of pixel shaders, oT# of vertex shaders
    std::uint32_t dependentReads = 0;   // texture reads whose coordinates come from another texture read, chained
};

struct SlotCost {
    std::uint8_t arithmetic;
    std::uint8_t texture;
};

// The slots one instruction of `opcode` takes.
SlotCost SlotCostOf(std::uint32_t opcode);

// Measures a stream from its version token up to its end token (or `count` tokens).
ShaderMeasure MeasureShader(const std::uint32_t* tokens, std::size_t count);

struct ShaderLimitsD3D9 {
    std::uint32_t pixelSlots, vertexSlots, pixelArithmetic, pixelTexture, pixelConstants, vertexConstants,
        temporaries, texCoords, dependentReads;
};

// The limits of shader model 2.0 (`strict`) or of the extended 2.x model.
const ShaderLimitsD3D9& ShaderLimitsFor(bool strict);

// The code of the first limit `measure` exceeds, 0 when it keeps within them all. A register number exceeds its
// limit when it is above it; dependent reads exceed theirs when they reach it.
int FirstLimitExcess(const ShaderMeasure& measure, bool vertex, const ShaderLimitsD3D9& limits);

}
