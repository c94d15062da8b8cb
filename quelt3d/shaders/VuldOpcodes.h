// The Vuld opcode table shared by the validator, the text tools, the legaliser and the translation.
#pragma once

#include <cstdint>

namespace quelt3d::shaders {

// Numbers the opcodes and describes the table that says how each may be used. An opcode read from
// a token goes through opcodeInfo(), which gives its row or null. The row's flags then state the
// rules for the whole instruction, and its two source bytes those for each operand. The
// enumerators double as table indices, so the rows must stand in the same order.
enum Opcode : std::uint32_t {
    opMov = 0, opAdd, opSub, opMul, opDiv, opRcp, opMin, opMax, opFrc, opSqt, opRsq, opPow, opLog, opExp,
    opNrm, opSin, opCos, opCrs, opDp3, opDp4, opAbs, opNeg, opSat, opM33, opM44, opM34, opDdx, opDdy,
    // The jump to 38 leaves 34 to 37 without names, yet the table still needs rows for them, as
    // opcodeCount comes to 46.
    opIfe, opIne, opIfg, opIfl, opEls, opEif, opTed = 38, opKil, opTex, opSge, opSlt, opSgn, opSeq, opSne,
    opcodeCount
};

namespace opcodeFlags {
// Has all bits set, so has() must test implemented() first or such a row would appear to carry
// every flag.
constexpr std::uint16_t unimplemented = 0xFFFF;
constexpr std::uint16_t noDestination = 0x0001;
constexpr std::uint16_t opensBlock = 0x0002;
constexpr std::uint16_t closesBlock = 0x0004;
constexpr std::uint16_t fragmentOnly = 0x0008;
constexpr std::uint16_t unswizzledSecond = 0x0010;
constexpr std::uint16_t maskXyz = 0x0020;
constexpr std::uint16_t notPerComponent = 0x0080;
constexpr std::uint16_t setOnCompare = 0x0400;
}

namespace sourceFlags {
constexpr std::uint8_t unused = 0;
constexpr std::uint8_t scalar = 0x01;
constexpr std::uint8_t read = 0x02;
constexpr std::uint8_t sampler = 0x08;
constexpr std::uint8_t threeRows = 0x10;
constexpr std::uint8_t fourRows = 0x20;
constexpr std::uint8_t noIndirect = 0x40;
}

struct VuldOpcodeInfo {
    // Holds three letters and the terminating zero.
    char mnemonic[4];
    std::uint16_t opcode;
    std::uint16_t flags;
    std::uint8_t source[2];

    bool implemented() const { return flags != opcodeFlags::unimplemented; }
    bool has(std::uint16_t flag) const { return implemented() && (flags & flag) != 0; }
    // Works because an unused source has flags of exactly 0.
    int sourceCount() const { return (source[0] != 0) + (source[1] != 0); }
    bool samplesTexture() const { return (source[1] & sourceFlags::sampler) != 0; }
    // Registers a matrix source spans: 1, 3 or 4.
    static int rows(std::uint8_t sourceFlags);
};

extern const VuldOpcodeInfo vuldOpcodes[opcodeCount];

// The row of `opcode`, or null outside the table.
inline const VuldOpcodeInfo* opcodeInfo(std::uint32_t opcode)
{
    return opcode < opcodeCount ? &vuldOpcodes[opcode] : nullptr;
}

}
