// Decoding and encoding of Vuld instruction tokens, and the per-version register limits.
#include "quelt3d/shaders/VuldFormat.h"

#include <algorithm>

namespace quelt3d::shaders {

namespace {

// Converts instruction tokens between their 24 bytes and structures, and picks the register limits
// of a version. The byte order is written out by hand, so the result does not depend on the host's
// endianness or alignment. Decoding checks nothing: callers supply a whole token and judge the
// fields themselves. The rows below are indexed by version and filled by position, so their order
// must follow VuldLimits.
constexpr VuldLimits limitRows[] = {
    {8, 128, 28, 7, 8, 8, 1, 200},
    {8, 128, 28, 8, 8, 8, 1, 200},
};

void writeU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void writeU32(std::uint8_t* p, std::uint32_t v)
{
    // Low byte first: 0x01020304 is stored as 04 03 02 01, which readU32() reverses.
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

void encodeSource(const SourceOperand& s, std::uint8_t* p)
{
    writeU16(p, s.number);
    p[2] = std::uint8_t(s.offset);
    p[3] = s.swizzle;
    p[4] = s.type;
    p[5] = s.indexType;
    p[6] = s.indexSelect;
    p[7] = s.indirect;
}

}

const VuldLimits& limitsFor(std::uint32_t version, std::uint32_t highest)
{
    // Capping at highestVersion keeps the index inside the table, so raising that constant
    // requires a further row.
    return limitRows[std::min({version, highest, highestVersion})];
}

DestinationOperand decodeDestination(const std::uint8_t* p) { return {readU16(p), p[2], p[3]}; }

SourceOperand decodeSource(const std::uint8_t* p)
{
    // The offset byte is signed, so 0xFF decodes to -1.
    return {readU16(p), std::int8_t(p[2]), p[3], p[4], p[5], p[6], p[7]};
}

Instruction decodeInstruction(const std::uint8_t* token)
{
    Instruction instruction;
    instruction.opcode = readU32(token);
    instruction.destination = decodeDestination(token + 4);
    instruction.source[0] = decodeSource(token + 8);
    instruction.source[1] = decodeSource(token + 16);
    return instruction;
}

void encodeInstruction(const Instruction& instruction, std::uint8_t* token)
{
    writeU32(token, instruction.opcode);
    writeU16(token + 4, instruction.destination.number);
    token[6] = instruction.destination.mask;
    token[7] = instruction.destination.type;
    encodeSource(instruction.source[0], token + 8);
    encodeSource(instruction.source[1], token + 16);
}

void encodeHeader(std::uint8_t* header, std::uint32_t version, std::uint8_t programType)
{
    header[0] = magicByte;
    writeU32(header + 1, version);
    header[5] = typeMarkerByte;
    header[6] = programType;
}

SamplerOperand decodeSampler(const std::uint8_t* p)
{
    return {readU16(p), std::int8_t(p[2]), p[3], p[4], p[5], p[6], p[7]};
}

SamplerOperand Instruction::sampler() const
{
    // Reinterprets the second source field by field, as both layouts share the same 8 bytes; the
    // swizzle byte becomes the unused one.
    const SourceOperand& s = source[1];
    return {s.number, s.offset, s.swizzle, s.type, s.indexType, s.indexSelect, s.indirect};
}

void Instruction::setSampler(const SamplerOperand& sampler)
{
    source[1] = {sampler.number, sampler.bias, sampler.unused, sampler.type, sampler.formatAndDimension,
        sampler.specialAndWrap, sampler.mipAndFilter};
}

}
