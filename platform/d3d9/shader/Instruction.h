// A shader instruction decoded from its tokens into the form the machine runs.
#pragma once

#include <cstdint>

namespace d3d9sw {

enum class Opcode : std::uint8_t {
    Mov, Mova, Add, Mul, Mad, Rcp, Rsq, Min, Max, Frc, Pow, Log, Exp, Nrm, Crs, Dp3, Dp4, Abs,
    M3x3, M4x4, M3x4, Sge, Slt, Sincos, Texld, Texkill, Setp, Cmp,
};

// Where an operand lives while the program runs; the files read as lanes come first.
enum class OperandFile : std::uint8_t {
    Temporary,   // r#
    Input,       // v#
    Texture,     // t# (ps)
    Constant,    // c#
    Address,     // a0 (vs)
    Predicate,   // p0
    Position,    // oPos
    Fog,         // oFog
    PointSize,   // oPts
    Colour,      // oD# (vs)
    TexCoord,    // oT# (vs)
    Target,      // oC# (ps)
    Depth,       // oDepth (ps)
};
constexpr unsigned kOperandFiles = unsigned(OperandFile::Depth) + 1;

enum class SourceModifier : std::uint8_t { None, Negate, Abs, AbsNegate };

struct Source {
    OperandFile file = OperandFile::Temporary;
    std::uint16_t index = 0;
    std::uint8_t swizzle[4] = {0, 1, 2, 3};
    SourceModifier modifier = SourceModifier::None;
    bool relative = false;            // c[a0.? + index]
    std::uint8_t relativeComponent = 0;
};

struct Destination {
    OperandFile file = OperandFile::Temporary;
    std::uint16_t index = 0;
    std::uint8_t mask = 0xF;  // bit 0 x .. bit 3 w
    bool saturate = false;
};

enum class Predication : std::uint8_t { None, P0, NotP0 };

// setp's comparison, as its control bits number them.
enum class Comparison : std::uint8_t { Gt = 1, Eq = 2, Ge = 3, Lt = 4, Ne = 5, Le = 6 };

struct Instruction {
    Opcode opcode = Opcode::Mov;
    std::uint8_t sourceCount = 0;
    Predication predication = Predication::None;
    std::uint8_t predicateSwizzle[4] = {0, 1, 2, 3};
    std::uint8_t control = 0;  // texld: a TexldVariant; setp: a Comparison
    Destination destination;
    Source sources[3];
};

}
