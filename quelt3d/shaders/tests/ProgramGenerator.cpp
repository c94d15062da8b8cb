// Generation of valid Vuld programs: instructions chosen from what the registers written so far allow.
#include "quelt3d/shaders/tests/ProgramGenerator.h"

#include "quelt3d/shaders/Validator.h"
#include "quelt3d/shaders/VuldFormat.h"
#include "quelt3d/shaders/VuldOpcodes.h"

#include <stdexcept>

namespace quelt3d::shaders::testing {

namespace {

// Produces random Vuld byte code one instruction at a time, and random register values to run it
// on. A Builder makes one candidate: build appends instructions, written notes after each which
// temporary components now hold a value, and source consults that record when it picks a temporary
// to read. ProgramGenerator::program repeats this with a fresh Builder until ValidateProgram
// accepts the bytes. One random engine runs through all of it, so the seed and the order of calls
// decide what comes out.
constexpr std::uint32_t vertexOpcodes[] = {opMov, opAdd, opSub, opMul, opDiv, opRcp, opMin, opMax, opFrc, opSqt, opRsq,
    opPow, opLog, opExp, opNrm, opSin, opCos, opCrs, opDp3, opDp4, opAbs, opNeg, opSat, opM33, opM44, opM34, opSge,
    opSlt, opSeq, opSne};

// State for a single program. The records of written temporaries only start empty at construction,
// so a Builder is good for one call of build.
class Builder {
public:
    Builder(std::mt19937& random, std::uint8_t programType, int temporaries)
        : random_(random), type_(programType), temporaries_(temporaries)
    {
        // Settings are drawn once per sampler number, so two tex instructions that name the same
        // sampler in a program agree on its format, wrap and filter.
        for (SamplerOperand& sampler : samplers_)
            sampler = randomSampler();
    }

    std::vector<std::uint8_t> build(int maxInstructions);

private:
    // A number from 0 to n - 1. n is the divisor, so it has to be at least 1.
    int below(int n) { return int(random_() % std::uint32_t(n)); }
    bool vertex() const { return type_ == vertexProgram; }
    std::uint8_t anySwizzle() { return std::uint8_t(random_()); }
    std::uint8_t swizzleWithin(std::uint8_t components);
    SourceOperand source(std::uint8_t flags, int rows, bool allowConstant, bool allowIndirect);
    SourceOperand indirectConstant(int rows);
    Instruction next();
    Instruction indexLoad();  // a temporary holding whole numbers to index constants with
    Instruction finalWrite();
    DestinationOperand destination(std::uint8_t mask);
    void written(const Instruction& instruction);
    // A matrix operand reads `rows` temporaries in a row, with all four components of each. The
    // bound is tested before the array is read: with 8 temporaries, first 6 and 3 rows, t = 8
    // returns false without touching temporariesWritten_[8].
    bool rowsWritten(int first, int rows) const
    {
        for (int t = first; t < first + rows; ++t)
            if (t >= temporaries_ || temporariesWritten_[t] != fullMask)
                return false;
        return true;
    }
    SamplerOperand randomSampler();

    // Borrowed from the ProgramGenerator, so its state carries on from one Builder to the next.
    std::mt19937& random_;
    std::uint8_t type_;
    int temporaries_;
    // Component masks, bit 0 for x up to bit 3 for w; zero means the temporary may not be read
    // yet.
    std::uint8_t temporariesWritten_[8] = {};
    bool indexTemporary_[8] = {};  // holds the whole numbers of attribute 7
    SamplerOperand samplers_[8];
};

SamplerOperand Builder::randomSampler()
{
    SamplerOperand sampler;
    sampler.type = samplerRegister;
    sampler.unused = identitySwizzle;
    static constexpr int formats[] = {formatRgba, formatDxt1, formatDxt5, formatVideo, formatOneChannel,
        formatTwoChannels};
    const int dimension = below(2);
    // The format sits in the low four bits and the dimension above it, so dimension 1 adds 0x10.
    sampler.formatAndDimension = std::uint8_t(formats[below(6)] | dimension << 4);
    // The wrap bit is drawn for dimension 0 alone; dimension 1 leaves it at zero.
    sampler.specialAndWrap = std::uint8_t((below(3) == 0 ? specialIgnoreSampler : 0) | (dimension ? 0 : below(2)) << 4);
    sampler.mipAndFilter = std::uint8_t(below(3) | below(2) << 4);
    // Gives -64 to 64, both ends included, which fits the signed byte.
    sampler.bias = std::int8_t(below(129) - 64);
    return sampler;
}

// Fills the four two-bit selectors from the components in the mask, which must not be zero or
// there is nothing to draw from. With the mask 0x5, available holds 0 and 2; the draws 1, 0, 0, 1
// select z, x, x, z, packed as 0x82.
std::uint8_t Builder::swizzleWithin(std::uint8_t components)
{
    int available[4];
    int count = 0;
    for (int c = 0; c < 4; ++c)
        if (components & (1u << c))
            available[count++] = c;
    std::uint8_t swizzle = 0;
    for (int c = 0; c < 4; ++c)
        swizzle |= std::uint8_t(available[below(count)] << (2 * c));
    // A fully written register gets the plain xyzw order at least one time in three, which random
    // selectors would seldom give.
    return below(3) == 0 && components == fullMask ? identitySwizzle : swizzle;
}

SourceOperand Builder::indirectConstant(int rows)
{
    SourceOperand operand;
    operand.type = constantRegister;
    operand.indirect = indirectFlag;
    // Any of the four components may be the index, which is why an index register must hold whole
    // numbers in all of them.
    operand.indexSelect = std::uint8_t(below(4));
    // Index values reach 20, so the offset stops at 107 - rows. For 4 rows that is 103, and the
    // last row read is 20 + 103 + 3 = 126, still below 128.
    operand.offset = std::int8_t(below(128 - 20 - rows));
    std::vector<int> temporaries;
    for (int t = 0; t < 8; ++t)
        if (indexTemporary_[t])
            temporaries.push_back(t);
    // Choice 0 takes a temporary loaded by indexLoad. When there is none it falls through to
    // attribute 7, as choice 2 does.
    const int choice = below(3);
    if (choice == 0 && !temporaries.empty()) {
        operand.indexType = temporaryRegister;
        operand.number = std::uint16_t(temporaries[std::size_t(below(int(temporaries.size())))]);
    } else {
        operand.indexType = choice == 1 ? constantRegister : attributeRegister;
        operand.number = choice == 1 ? 127 : 7;
    }
    operand.swizzle = rows > 1 ? identitySwizzle : anySwizzle();
    return operand;
}

// Draws a kind of register until one can be used. Kind 1, an attribute or varying, is usable at
// once, so the loop ends even when no temporary is written and constants are barred.
SourceOperand Builder::source(std::uint8_t flags, int rows, bool allowConstant, bool allowIndirect)
{
    SourceOperand operand;
    const bool scalar = (flags & sourceFlags::scalar) != 0;
    for (;;) {
        const int kind = below(4);
        if (kind == 0 && allowConstant) {
            if (vertex() && allowIndirect && below(3) == 0)
                return indirectConstant(rows);
            operand.type = constantRegister;
            // Leaves room for the following rows: a vertex operand of 4 rows starts at 124 at most
            // and ends at 127.
            operand.number = std::uint16_t(below((vertex() ? 128 : 28) - rows + 1));
            operand.swizzle = rows > 1 ? identitySwizzle : anySwizzle();
            break;
        }
        if (kind == 1) {
            operand.type = vertex() ? attributeRegister : varyingRegister;
            operand.number = std::uint16_t(below(8 - rows + 1));
            operand.swizzle = rows > 1 ? identitySwizzle : anySwizzle();
            break;
        }
        if (kind >= 2) {
            const int t = below(temporaries_);
            // One row may come from a partly written temporary, because swizzleWithin then selects
            // written components alone. A matrix row is read whole, so rowsWritten asks for the
            // full mask.
            if (temporariesWritten_[t] == 0 || (rows > 1 && !rowsWritten(t, rows)))
                continue;
            operand.type = temporaryRegister;
            operand.number = std::uint16_t(t);
            operand.swizzle = rows > 1 ? identitySwizzle : swizzleWithin(temporariesWritten_[t]);
            break;
        }
    }
    // Spreads the first selector over all four. For a temporary that selector already names a
    // written component, so the result does too.
    if (scalar)
        operand.swizzle = replicate(swizzleSelect(operand.swizzle, 0));
    return operand;
}

// The mask is a request: a varying is written in full whatever was asked. Fragment programs get a
// temporary here and write their output in finalWrite.
DestinationOperand Builder::destination(std::uint8_t mask)
{
    const int kind = below(6);
    if (vertex() && kind == 0)
        return {std::uint16_t(below(8)), fullMask, varyingRegister};
    if (vertex() && kind == 1)
        return {0, mask, outputRegister};
    return {std::uint16_t(below(temporaries_)), mask, temporaryRegister};
}

// Copies attribute 7 or constant 127 with the full mask. Inputs puts whole numbers in all their
// components, so any swizzle will do, and written recognises this form and marks the temporary as
// an index.
Instruction Builder::indexLoad()
{
    Instruction index;
    index.opcode = opMov;
    index.destination = {std::uint16_t(below(temporaries_)), fullMask, temporaryRegister};
    index.source[0] = below(2) ? SourceOperand{7, 0, anySwizzle(), attributeRegister, 0, 0, 0}
                               : SourceOperand{127, 0, anySwizzle(), constantRegister, 0, 0, 0};
    return index;
}

Instruction Builder::next()
{
    if (vertex() && below(8) == 0)
        return indexLoad();
    Instruction in;
    const bool texture = !vertex() && below(6) == 0;
    if (texture) {
        in.opcode = below(4) == 0 ? opKil : opTex;
        // kil has no destination, so it returns before one is drawn; written skips the opcode for
        // the same reason.
        if (in.opcode == opKil) {
            in.source[0] = source(sourceFlags::scalar, 1, true, false);
            return in;
        }
        in.source[0] = source(sourceFlags::read, 1, true, false);
        const int number = below(8);
        in.setSampler(samplers_[number]);
        // The settings in samplers_ carry no register number, so it goes in separately.
        in.source[1].number = std::uint16_t(number);
        in.destination = destination(std::uint8_t(1 + below(15)));
        return in;
    }
    // Fragment programs draw from this table as well, despite its name.
    in.opcode = vertexOpcodes[below(int(sizeof vertexOpcodes / sizeof vertexOpcodes[0]))];
    const VuldOpcodeInfo& info = vuldOpcodes[in.opcode];
    const int rows = VuldOpcodeInfo::rows(info.source[1]);
    // A one-source opcode other than mov gets no constant, direct or indirect.
    in.source[0] = source(info.source[0], 1, in.opcode == opMov || info.sourceCount() == 2, true);
    if (info.source[1]) {
        // At most one of the two operands is a constant, and an indirect operand counts as one.
        const bool firstConstant = in.source[0].type == constantRegister;
        in.source[1] = source(info.source[1], rows, !firstConstant, true);
    }
    const std::uint8_t mask = info.has(opcodeFlags::maskXyz) ? 0x7 : std::uint8_t(1 + below(15));
    in.destination = destination(mask);
    // A varying destination comes back with the full mask, which does not suit an opcode limited
    // to xyz, so the result goes to a temporary instead.
    if (in.destination.type != temporaryRegister && info.has(opcodeFlags::maskXyz))
        in.destination = {std::uint16_t(below(temporaries_)), 0x7, temporaryRegister};
    return in;
}

// Writes every component of the output, so a program has a complete result whatever the random
// instructions did.
Instruction Builder::finalWrite()
{
    Instruction in;
    in.opcode = below(2) ? opMov : opAdd;
    in.source[0] = source(sourceFlags::read, 1, true, true);
    if (in.opcode == opAdd)
        in.source[1] = source(sourceFlags::read, 1, in.source[0].type != constantRegister, !in.source[0].isIndirect());
    in.destination = {0, fullMask, outputRegister};
    return in;
}

void Builder::written(const Instruction& in)
{
    if (in.destination.type != temporaryRegister || in.opcode == opKil)
        return;
    const std::uint16_t t = in.destination.number;
    temporariesWritten_[t] |= in.destination.mask;
    const SourceOperand& from = in.source[0];
    // Assigned, not accumulated: any other write, even of one component, may leave a fraction
    // behind and ends the temporary's use as an index. An add to vt2 after an index load of vt2
    // clears its mark.
    indexTemporary_[t] = in.opcode == opMov && in.destination.mask == fullMask && !from.isIndirect()
        && ((from.type == attributeRegister && from.number == 7) || (from.type == constantRegister && from.number == 127));
}

std::vector<std::uint8_t> Builder::build(int maxInstructions)
{
    std::vector<std::uint8_t> bytes(headerSize);
    encodeHeader(bytes.data(), 1, type_);
    // The write position is worked out after resize, which may move the buffer. Calling written
    // here lets the next instruction read what this one wrote.
    auto append = [&](const Instruction& in) {
        bytes.resize(bytes.size() + tokenSize);
        encodeInstruction(in, bytes.data() + bytes.size() - tokenSize);
        written(in);
    };
    // Gives half of the vertex programs an index temporary from the start, so indirect operands
    // can use one early.
    if (vertex() && below(2))
        append(indexLoad());
    // With maxInstructions 12 the loop takes 1 to 11 turns, and finalWrite adds one more
    // instruction.
    const int count = 1 + below(maxInstructions - 1);
    for (int i = 0; i < count; ++i) {
        Instruction in = next();
        if (in.source[0].isIndirect() && in.source[1].isIndirect())
            continue;
        if (!vertex() && in.destination.type == outputRegister)
            continue;
        append(in);
    }
    append(finalWrite());
    return bytes;
}

}

std::vector<std::uint8_t> ProgramGenerator::program(std::uint8_t programType, int maxInstructions, int temporaries)
{
    // The engine has moved on after a rejected candidate, so the next attempt draws a different
    // program. A rejection arrives as a thrown int; other exceptions pass through to the caller.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::vector<std::uint8_t> bytes = Builder(random_, programType, temporaries).build(maxInstructions);
        ValidationRecord record;
        try {
            ValidateProgram(bytes.data(), bytes.size(), false, 2, record);
            return bytes;
        } catch (int) {
        }
    }
    throw std::runtime_error("no valid program generated");
}

// Fills every input first and then overwrites the two index registers, an order that must stay:
// values such as -1.5 in them would index outside the constants.
void ProgramGenerator::inputs(VuldMachine& machine)
{
    std::uniform_real_distribution<double> value(-4, 4);
    ForEachInput(machine, [&](double& c) {
        // The remainder is made an int before 2 is taken off, since unsigned arithmetic would wrap
        // for 0 and 1. The whole numbers run from -2 to 2.
        c = random_() % 8 ? value(random_) : double(int(random_() % 5) - 2);  // some whole numbers, for equalities
    });
    for (double& c : machine.attributes[7])
        c = double(random_() % 21);
    for (double& c : machine.constants[127])
        c = double(random_() % 21);
}

}
