// The Direct3D 9 shader token format: opcodes, register types and the fields of instruction and parameter tokens.
#pragma once

#include <cstdint>

namespace d3d9sw::tokens {

// Names the numbers found in a Direct3D 9 shader token stream and unpacks the bit fields of one
// 32-bit token at a time. The helpers keep no state and check nothing. Several read the same bits
// with different meanings, so a caller must first know whether it holds an instruction, a
// destination, a source or a usage token: bits 24 to 27 are a length in the first, a shift in the
// second and a modifier in the third.
enum OpcodeToken : std::uint32_t {
    kMov = 1, kAdd = 2, kMad = 4, kMul = 5, kRcp = 6, kRsq = 7, kDp3 = 8, kDp4 = 9, kMin = 10, kMax = 11,
    kSlt = 12, kSge = 13, kExp = 14, kLog = 15, kFrc = 19, kM4x4 = 20, kM3x4 = 22, kM3x3 = 23, kDcl = 31,
    kPow = 32, kCrs = 33, kAbs = 35, kNrm = 36, kSinCos = 37, kMova = 46, kTexKill = 65, kTex = 66, kDef = 81,
    kCmp = 88, kSetp = 94, kComment = 0xFFFE, kEnd = 0xFFFF,
};

enum RegisterType : std::uint32_t {
    kTemp = 0, kInput = 1, kConst = 2, kAddrOrTexture = 3, kRastOut = 4, kAttrOut = 5, kTexCrdOut = 6,
    kColorOut = 8, kDepthOut = 9, kSampler = 10, kPredicate = 19,
};

enum RastOut : std::uint32_t { kPositionOut = 0, kFogOut = 1, kPointSizeOut = 2 };

enum SourceModifierToken : std::uint32_t { kModNone = 0, kModNegate = 1, kModNot = 13 };

enum ResultModifierToken : std::uint32_t { kSaturate = 1, kPartialPrecision = 2, kCentroid = 4 };

enum TexldControl : std::uint32_t { kTexldPlain = 0, kTexldProject = 1, kTexldBias = 2 };

constexpr std::uint32_t kVertexVersionPrefix = 0xFFFE0000;
constexpr std::uint32_t kPixelVersionPrefix = 0xFFFF0000;

inline std::uint32_t opcode(std::uint32_t token) { return token & 0xFFFF; }
inline std::uint32_t controls(std::uint32_t token) { return (token >> 16) & 0xFF; }
// Counts the parameter tokens that follow, not the instruction token itself: a mov with a
// destination and one source has 2, and a predicate token makes it 3.
inline std::uint32_t instructionLength(std::uint32_t token) { return (token >> 24) & 0xF; }
inline bool predicated(std::uint32_t token) { return (token >> 28) & 1; }
inline std::uint32_t commentLength(std::uint32_t token) { return (token >> 16) & 0x7FFF; }

inline bool isParameter(std::uint32_t token) { return (token >> 31) != 0; }
inline std::uint32_t registerNumber(std::uint32_t token) { return token & 0x7FF; }
// The type is split: its low three bits sit in bits 28 to 30 and its high two in bits 11 and 12.
// kSampler, 10, is therefore 2 in the upper field plus 8 from bit 11.
inline std::uint32_t registerType(std::uint32_t token) { return ((token >> 28) & 7) | ((token >> 8) & 0x18); }
inline bool relativeAddressing(std::uint32_t token) { return (token >> 13) & 1; }
inline std::uint32_t writeMask(std::uint32_t token) { return (token >> 16) & 0xF; }
inline std::uint32_t resultModifier(std::uint32_t token) { return (token >> 20) & 0xF; }
inline std::uint32_t resultShift(std::uint32_t token) { return (token >> 24) & 0xF; }
// Each component takes two bits from bit 16 up, so component must be 0 to 3.
inline std::uint32_t swizzleComponent(std::uint32_t token, unsigned component)
{
    return (token >> (16 + 2 * component)) & 3;
}
inline std::uint32_t sourceModifier(std::uint32_t token) { return (token >> 24) & 0xF; }

// dcl's usage token: the usage and its index for inputs, the texture type for samplers.
inline std::uint32_t declUsage(std::uint32_t token) { return token & 0x1F; }
inline std::uint32_t declUsageIndex(std::uint32_t token) { return (token >> 16) & 0xF; }
inline std::uint32_t declTextureType(std::uint32_t token) { return (token >> 27) & 0xF; }
constexpr std::uint32_t kLastUsage = 13;  // D3DDECLUSAGE_SAMPLE

}
