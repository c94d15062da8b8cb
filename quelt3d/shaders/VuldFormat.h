// The Vuld byte-code format: header, instruction tokens, operands, register types and limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quelt3d::shaders {

// Describes the byte layout of a Vuld program and gives the small helpers that read it. A program
// is a 7-byte header followed by 24-byte tokens: 4 bytes of opcode, 4 of destination and 8 for
// each of two sources. Offsets into the bytes come from tokenAt(), and values are assembled byte
// by byte because the odd header size leaves tokens unaligned. The operand structures mirror the
// order of the encoded fields, which the decoders rely on when they fill them by position.
constexpr std::size_t headerSize = 7;
constexpr std::size_t tokenSize = 24;
constexpr std::size_t minimumProgramSize = headerSize + tokenSize;
constexpr std::uint8_t magicByte = 0xA0;
constexpr std::uint8_t typeMarkerByte = 0xA1;
constexpr std::uint32_t highestVersion = 1;

enum ProgramType : std::uint8_t { vertexProgram = 0, fragmentProgram = 1 };

// These values are stored in the operand bytes, so changing one changes the format.
enum RegisterType : std::uint8_t {
    attributeRegister = 0,
    constantRegister = 1,
    temporaryRegister = 2,
    outputRegister = 3,
    varyingRegister = 4,
    samplerRegister = 5,
    internalConstantRegister = 17,
    scratchRegister = 18,
    internalRegister = 19,
    addressRegister = 22,
};

// Two bits per component with x lowest: 0xE4 is 11 10 01 00, so x, y, z and w each select
// themselves.
constexpr std::uint8_t identitySwizzle = 0xE4;
constexpr std::uint8_t fullMask = 0xF;
constexpr std::uint8_t indirectFlag = 0x80;

inline bool isInternalType(std::uint8_t type)
{
    return type == internalConstantRegister || type == scratchRegister || type == internalRegister
        || type == addressRegister;
}

// Component `c` (0 x .. 3 w) that a swizzle selects.
inline int swizzleSelect(std::uint8_t swizzle, int c) { return (swizzle >> (2 * c)) & 3; }
// Multiplying by 0x55 copies the two bits into all four places: component 2 gives 0xAA, which is
// zzzz. The component must be 0 to 3.
inline std::uint8_t replicate(int component) { return std::uint8_t(component * 0x55); }
inline bool isReplicate(std::uint8_t swizzle)
{
    return swizzle == 0x00 || swizzle == 0x55 || swizzle == 0xAA || swizzle == 0xFF;
}

// The components of a register that a swizzle reads.
inline std::uint8_t swizzleReads(std::uint8_t swizzle)
{
    std::uint8_t mask = 0;
    // The swizzle 0x54 selects x, y, y, y, so the result is 0x3; a component selected twice sets
    // its bit once.
    for (int c = 0; c < 4; ++c)
        mask |= std::uint8_t(1u << swizzleSelect(swizzle, c));
    return mask;
}

struct DestinationOperand {
    std::uint16_t number = 0;
    std::uint8_t mask = 0;
    std::uint8_t type = 0;
};

// With indirect set, number and indexType name the register that holds the index, and indexSelect
// its component; type is then the register file being read.
struct SourceOperand {
    std::uint16_t number = 0;
    std::int8_t offset = 0;
    std::uint8_t swizzle = 0;
    std::uint8_t type = 0;
    std::uint8_t indexType = 0;
    std::uint8_t indexSelect = 0;
    std::uint8_t indirect = 0;

    // Any nonzero byte counts as indirect; the validator separately refuses bits other than
    // indirectFlag.
    bool isIndirect() const { return indirect != 0; }
};

// The sampler operand of `tex`, occupying the second source's 8 bytes.
struct SamplerOperand {
    std::uint16_t number = 0;
    std::int8_t bias = 0;  // eighths
    std::uint8_t unused = 0;
    std::uint8_t type = 0;
    std::uint8_t formatAndDimension = 0;
    std::uint8_t specialAndWrap = 0;
    std::uint8_t mipAndFilter = 0;

    int format() const { return formatAndDimension & 0xF; }
    // Two fields share the byte: 0x12 means dimension 1 with format 2.
    int dimension() const { return formatAndDimension >> 4; }
    int special() const { return specialAndWrap & 0xF; }
    int wrap() const { return specialAndWrap >> 4; }
    int mipmap() const { return mipAndFilter & 0xF; }
    int filter() const { return mipAndFilter >> 4; }
};

enum SamplerFormat : int { formatRgba = 0, formatDxt1 = 1, formatDxt5 = 2, formatVideo = 3, formatOneChannel = 4,
    formatTwoChannels = 5 };
// Separate bits, so they can be combined: 4 and 8 together are stored as 12 in the low half of the
// byte.
enum SamplerSpecial : int { specialCentroid = 1, specialIgnoreSampler = 4, specialLegalised = 8 };

// One 24-byte instruction token, decoded.
struct Instruction {
    std::uint32_t opcode = 0;
    DestinationOperand destination;
    SourceOperand source[2];

    SamplerOperand sampler() const;
    void setSampler(const SamplerOperand& sampler);
};

inline std::uint16_t readU16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t readU32(const std::uint8_t* p)
{
    // Each byte is widened to unsigned before the shift, since a top byte of 0x80 or more shifted
    // by 24 would not fit a signed int.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
        | (std::uint32_t(p[3]) << 24);
}
inline std::uint64_t readU64(const std::uint8_t* p)
{
    return std::uint64_t(readU32(p)) | (std::uint64_t(readU32(p + 4)) << 32);
}

DestinationOperand decodeDestination(const std::uint8_t* bytes);
SourceOperand decodeSource(const std::uint8_t* bytes);
SamplerOperand decodeSampler(const std::uint8_t* bytes);
Instruction decodeInstruction(const std::uint8_t* token);
void encodeInstruction(const Instruction& instruction, std::uint8_t* token);
void encodeHeader(std::uint8_t* header, std::uint32_t version, std::uint8_t programType);

// Whole tokens a program of `length` bytes holds.
inline std::size_t tokenCount(std::size_t length)
{
    // The test keeps the unsigned subtraction from wrapping for short input. A length of 60 gives
    // 53 / 24 = 2 tokens, with the last 5 bytes left out.
    return length < headerSize ? 0 : (length - headerSize) / tokenSize;
}
inline const std::uint8_t* tokenAt(const std::uint8_t* program, std::size_t k)
{
    // Does no bounds check; k must be below tokenCount() for the same program.
    return program + headerSize + k * tokenSize;
}

// Register limits of one Vuld version.
struct VuldLimits {
    std::uint16_t attributes;
    std::uint16_t vertexConstants;
    std::uint16_t fragmentConstants;
    std::uint16_t temporaries;
    std::uint16_t varyings;
    std::uint16_t samplers;
    std::uint16_t fragmentOutputs;
    std::uint16_t instructions;

    std::uint16_t constants(std::uint8_t programType) const
    {
        // Any type other than fragment gets the vertex limit, so the type must be checked
        // beforehand.
        return programType == fragmentProgram ? fragmentConstants : vertexConstants;
    }
};

// The row for a program of `version` checked against a caller accepting up to `highest`.
const VuldLimits& limitsFor(std::uint32_t version, std::uint32_t highest);

}
