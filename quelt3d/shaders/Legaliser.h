// Rewriting of Vuld programs into equivalent programs that respect a target shader model's restrictions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quelt3d::shaders {

// Rule bits of the flag word.
namespace legalise {
constexpr std::uint64_t matrices = 0x1, normalise = 0x2, divide = 0x10, saturate = 0x20, normaliseInPlace = 0x40,
                        throughAddress = 0x100, squareRoot = 0x200, negate = 0x400, maskedTexture = 0x1000,
                        kill = 0x2000, twoAttributes = 0x4000, powerOrCrossToOutput = 0x8000,
                        replicateScalar = 0x10000, normaliseMask = 0x20000, twoVaryings = 0x40000,
                        swizzledTexture = 0x80000, swizzledCross = 0x100000, indirectFirst = 0x200000,
                        outputViaScratch = 0x400000, powerAliasing = 0x800000, crossAliasing = 0x1000000,
                        matrixAliasing = 0x2000000, matrixMask = 0x4000000, swizzles = 0x8000000,
                        dxt1Texture = 0x10000000, constantTexture = 0x20000000, dxt5Texture = 0x40000000,
                        compareEqual = 0x80000000, channelTexture = 0x100000000;

constexpr std::uint64_t vertexFlags = 0x07B34370;
constexpr std::uint64_t fragmentFlags = 0x331DD321B;
constexpr std::uint64_t strictVertex = 0x80000000;
constexpr std::uint64_t strictFragment = 0x08000000;
// The words the assembler's trial uses.
constexpr std::uint64_t trialVertexFlags = 0x07B34370;
constexpr std::uint64_t trialFragmentFlags = 0x31DD321B;
constexpr int depthLimit = 8;
}

struct LegaliseOptions {
    int depth = 0;                 // passes already made on the way to this program
    bool raiseValidation = false;  // a rewritten program failing validation throws its code (int)
    int* passes = nullptr;         // receives the number of passes that changed the program
};

// Legalises `bytes` by the rules of `flags`. True with `output` empty when nothing had to change,
// true with the rewritten program in `output`, false when the rewrite cannot be done: a pass at
// depth 8 or more would be needed, a row index leaves its range, or a rewritten program fails
// validation (unless `raiseValidation`).
bool LegaliseProgram(const std::uint8_t* bytes, std::size_t length, std::uint64_t flags,
    std::vector<std::uint8_t>& output, const LegaliseOptions& options = {});
}
