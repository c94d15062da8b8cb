// Reading and validating vs/ps 2_0 and 2_x token streams into programs.
#include "platform/d3d9/shader/ShaderMachine.h"
#include "platform/d3d9/shader/ShaderTokens.h"

#include <algorithm>
#include <cstring>

namespace d3d9sw {

namespace {

using namespace tokens;

// Bit flags, so that a rule's models can be tested against the program's kind with a single `&`.
enum Models : std::uint8_t { kVertexShaders = 1, kPixelShaders = 2, kBoth = 3 };

// What the reader must know about an opcode to check its operands. An opcode is found only if the
// program's kind is in `models` and, where `needs2x` is set, its version is 2_x.
struct OpcodeRule {
    std::uint32_t token;
    Opcode opcode;
    std::uint8_t sources;
    std::uint8_t models;
    bool needs2x;
    // 0 for the other instructions, whose second source is a single register.
    std::uint8_t rows;  // matrix instructions: the registers of the second source
};

// Texkill has 0 sources here because its one operand is encoded like a destination and goes
// through readTexkillOperand() instead of the source loop.
constexpr OpcodeRule kOpcodeRules[] = {
    {kMov, Opcode::Mov, 1, kBoth, false, 0},       {kMova, Opcode::Mova, 1, kVertexShaders, false, 0},
    {kAdd, Opcode::Add, 2, kBoth, false, 0},       {kMul, Opcode::Mul, 2, kBoth, false, 0},
    {kMad, Opcode::Mad, 3, kBoth, false, 0},       {kRcp, Opcode::Rcp, 1, kBoth, false, 0},
    {kRsq, Opcode::Rsq, 1, kBoth, false, 0},       {kMin, Opcode::Min, 2, kBoth, false, 0},
    {kMax, Opcode::Max, 2, kBoth, false, 0},       {kFrc, Opcode::Frc, 1, kBoth, false, 0},
    {kPow, Opcode::Pow, 2, kBoth, false, 0},       {kLog, Opcode::Log, 1, kBoth, false, 0},
    {kExp, Opcode::Exp, 1, kBoth, false, 0},       {kNrm, Opcode::Nrm, 1, kBoth, false, 0},
    {kCrs, Opcode::Crs, 2, kBoth, false, 0},       {kDp3, Opcode::Dp3, 2, kBoth, false, 0},
    {kDp4, Opcode::Dp4, 2, kBoth, false, 0},       {kAbs, Opcode::Abs, 1, kBoth, false, 0},
    {kM3x3, Opcode::M3x3, 2, kBoth, false, 3},     {kM4x4, Opcode::M4x4, 2, kBoth, false, 4},
    {kM3x4, Opcode::M3x4, 2, kBoth, false, 4},     {kSge, Opcode::Sge, 2, kVertexShaders, false, 0},
    {kSlt, Opcode::Slt, 2, kVertexShaders, false, 0}, {kSinCos, Opcode::Sincos, 3, kBoth, false, 0},
    {kTex, Opcode::Texld, 2, kPixelShaders, false, 0}, {kTexKill, Opcode::Texkill, 0, kPixelShaders, false, 0},
    {kSetp, Opcode::Setp, 2, kBoth, true, 0},      {kCmp, Opcode::Cmp, 3, kPixelShaders, false, 0},
};

// The components each instruction may write; others are refused.
std::uint8_t writableComponents(Opcode opcode)
{
    // Checked against the destination's write mask: a crs that writes w (mask 0x8) fails, as does
    // a sincos that writes z.
    switch (opcode) {
    case Opcode::Crs:
    case Opcode::M3x3:
        return 0x7;
    case Opcode::Sincos:
        return 0x3;
    default:
        return 0xF;
    }
}

// The tokens of one instruction after its instruction token, as its length field gives them.
class Operands {
public:
    Operands(const std::uint32_t* begin, std::uint32_t count) : next_(begin), end_(begin + count) {}
    // False once the instruction's own length is used up, even if the stream goes on, so an
    // operand is never taken from the next instruction. `token` is then left unset.
    bool take(std::uint32_t& token)
    {
        if (next_ == end_)
            return false;
        token = *next_++;
        return true;
    }
    bool finished() const { return next_ == end_; }

private:
    const std::uint32_t* next_;
    const std::uint32_t* end_;
};

// Walks the stream one instruction at a time and fills the program as it goes. Every check reports
// through fail(), whose false is handed up to read(). After a failure the program may be partly
// filled and must not be run.
class ProgramReader {
public:
    ProgramReader(const std::uint32_t* tokens, std::size_t available, ShaderProgram& program, std::string& error)
        : tokens_(tokens), available_(available), program_(program), error_(error)
    {
    }

    bool read();

private:
    bool fail(const std::string& reason);
    bool readVersion();
    bool readInstruction(std::uint32_t token);
    bool readDeclaration(Operands& operands);
    bool readDefinition(Operands& operands);
    bool readOperation(const OpcodeRule& rule, std::uint32_t token, Operands& operands);
    bool readTexkillOperand(Operands& operands, Instruction& instruction);
    bool readDestination(Operands& operands, const OpcodeRule& rule, Destination& destination);
    bool readSource(Operands& operands, std::uint32_t rows, Source& source);
    bool readSampler(Operands& operands, Source& source);
    bool readPredicate(Operands& operands, Instruction& instruction);
    bool checkRange(OperandFile file, std::uint32_t first, std::uint32_t count);
    bool checkDeclared(OperandFile file, std::uint32_t first, std::uint32_t count);
    bool fileOf(std::uint32_t token, OperandFile& file, std::uint16_t& index);
    void noteWrite(const Destination& destination);
    void finish();

    bool vertex() const { return program_.kind == ShaderKind::Vertex; }
    bool version2x() const { return program_.minor == 1; }
    // The number of r# registers a program may name: r0 to r11 in 2_0, r0 to r31 in 2_x.
    std::uint32_t temporaryLimit() const { return version2x() ? 32 : 12; }

    const std::uint32_t* tokens_;
    std::size_t available_;
    // Index of the token that starts the current instruction. It moves on only once the whole
    // instruction is accepted, so fail() reports where the faulty instruction begins, not the
    // operand at fault.
    std::size_t position_ = 0;
    ShaderProgram& program_;
    std::string& error_;
    // The components declared so far for each register. Any bit set counts as declared, and since
    // the marks are made in stream order, a dcl must come before the first use.
    std::uint8_t declaredInputs_[kVertexInputRegisters] = {};
    std::uint8_t declaredTextures_[kTexCoordRegisters] = {};
    bool declaredSamplers_[kSamplerRegisters] = {};
};

bool ProgramReader::fail(const std::string& reason)
{
    error_ = reason + " (token " + std::to_string(position_) + ")";
    return false;
}

// Starts from an empty program, so nothing of an earlier one survives in the caller's object. The
// version comes first because the register limits and the allowed opcodes depend on it.
bool ProgramReader::read()
{
    program_ = ShaderProgram{};
    if (!readVersion())
        return false;
    // Keeps position_ below available_ within the loop, which the length checks in
    // readInstruction() rely on when they subtract the two.
    while (position_ < available_) {
        const std::uint32_t token = tokens_[position_];
        if (token == kEnd) {
            ++position_;
            // Copied from the very first token, so the stored function includes the version token,
            // the comments and the end token, and the caller's array is not needed afterwards.
            program_.tokens.assign(tokens_, tokens_ + position_);
            finish();
            return true;
        }
        if (!readInstruction(token))
            return false;
    }
    return fail("no end token");
}

bool ProgramReader::readVersion()
{
    if (available_ == 0)
        return fail("no version token");
    const std::uint32_t version = tokens_[position_];
    const std::uint32_t prefix = version & 0xFFFF0000;
    const std::uint32_t minor = version & 0xFF;
    // The major version sits in bits 8 to 15 and must be 2, so a 3_0 shader is refused here. The
    // minor is 0 for 2_0 or 1 for 2_x.
    if ((prefix != kVertexVersionPrefix && prefix != kPixelVersionPrefix) || ((version >> 8) & 0xFF) != 2 ||
        minor > 1)
        return fail("not a vs/ps 2_0 or 2_x version token");
    program_.kind = prefix == kVertexVersionPrefix ? ShaderKind::Vertex : ShaderKind::Pixel;
    program_.major = 2;
    program_.minor = std::uint8_t(minor);
    // Must be set before any instruction is read: checkRange() and readDefinition() use it as the
    // limit for c#. A pixel shader gets 32 registers in 2_0 and 224 in 2_x.
    program_.constantCount =
        vertex() ? kVertexShaderConstants : (version2x() ? kPixelShader2xConstants : kPixelShader20Constants);
    ++position_;
    return true;
}

bool ProgramReader::readInstruction(std::uint32_t token)
{
    // Comments are handled before the reserved bits are tested because their length field reaches
    // into bits that an instruction token must leave clear.
    if (opcode(token) == kComment) {
        if ((token >> 31) != 0)
            return fail("bad comment token");
        const std::size_t length = commentLength(token);
        if (length >= available_ - position_)
            return fail("comment runs past the stream");
        position_ += 1 + length;
        return true;
    }
    if ((token >> 29) != 0)
        return fail("reserved bits set in an instruction token");
    const std::uint32_t length = instructionLength(token);
    // The remaining tokens include the instruction token itself, so `length` must be strictly
    // less: with 10 available and position_ 6, four remain and at most three can be operands.
    // Comparing with the difference also avoids overflow when available_ is SIZE_MAX.
    if (length >= available_ - position_)
        return fail("instruction runs past the stream");
    Operands operands(tokens_ + position_ + 1, length);
    bool read;
    // dcl and def are taken apart from the rule table because they emit no code. Controls or
    // predication on them stop the `&&` before the reader runs, which leaves error_ empty for the
    // general message below.
    if (opcode(token) == kDcl)
        read = controls(token) == 0 && !predicated(token) && readDeclaration(operands);
    else if (opcode(token) == kDef)
        read = controls(token) == 0 && !predicated(token) && readDefinition(operands);
    else {
        // A known opcode in the wrong kind or version is treated like an unknown one: setp in a
        // 2_0 program finds no rule, nor does texld in a vertex shader.
        const auto* rule = std::find_if(std::begin(kOpcodeRules), std::end(kOpcodeRules), [&](const OpcodeRule& r) {
            return r.token == opcode(token) && (r.models & (vertex() ? kVertexShaders : kPixelShaders)) &&
                   (!r.needs2x || version2x());
        });
        if (rule == std::end(kOpcodeRules))
            return fail("opcode " + std::to_string(opcode(token)) + " not in the shader model");
        read = readOperation(*rule, token, operands);
    }
    // Keeps the more exact reason if a reader has already given one. This depends on error_ being
    // empty when reading starts.
    if (!read)
        return error_.empty() ? fail("malformed instruction") : false;
    // The length field must match the operands exactly: too short fails in take(), too long fails
    // here.
    if (!operands.finished())
        return fail("length field longer than the operands");
    position_ += 1 + length;
    return true;
}

bool ProgramReader::readDeclaration(Operands& operands)
{
    // The usage token comes before the register token, and what it means depends on the register:
    // a texture type for a sampler, a usage and index for a vertex input.
    std::uint32_t usage, target;
    if (!operands.take(usage) || !operands.take(target))
        return fail("length field shorter than the operands");
    if (!isParameter(usage) || !isParameter(target) || relativeAddressing(target) || resultShift(target) != 0 ||
        (resultModifier(target) & kSaturate) != 0)
        return fail("bad declaration");
    const std::uint32_t type = registerType(target);
    const std::uint32_t index = registerNumber(target);
    // In a vertex shader a sampler falls through to the check that the register is an input and is
    // refused there.
    if (type == kSampler && !vertex()) {
        const std::uint32_t textureType = declTextureType(usage);
        if (index >= kSamplerRegisters || (textureType != std::uint32_t(SamplerTextureType::TwoD) &&
                                           textureType != std::uint32_t(SamplerTextureType::Cube)))
            return fail("bad sampler declaration");
        // Read back by readSampler(), which refuses a texld through a sampler that has no earlier
        // dcl.
        declaredSamplers_[index] = true;
        program_.samplers.push_back({std::uint8_t(index), SamplerTextureType(textureType)});
        return true;
    }
    // One register type number serves a0 in vertex shaders and t# in pixel shaders, so the
    // program's kind decides which is meant.
    const bool texture = !vertex() && type == kAddrOrTexture;
    if (type != kInput && !texture)
        return fail("declaration of a register that is not an input");
    const OperandFile file = texture ? OperandFile::Texture : OperandFile::Input;
    // Has to come before the declared masks are updated below, since they are indexed by this
    // register number.
    if (!checkRange(file, index, 1))
        return false;
    DeclaredInput input;
    input.file = texture ? InputFile::Texture : InputFile::Input;
    input.index = std::uint8_t(index);
    input.mask = std::uint8_t(writeMask(target));
    if (vertex()) {
        if (declUsage(usage) > kLastUsage)
            return fail("unknown input usage");
        input.usage = std::uint8_t(declUsage(usage));
        input.usageIndex = std::uint8_t(declUsageIndex(usage));
    } else {
        // Pixel inputs carry no usage of their own, so one is made up from the register: t3
        // becomes texture coordinate 3 and v1 becomes colour 1.
        input.usage = texture ? 5 : 10;  // texture coordinate or colour
        input.usageIndex = std::uint8_t(index);
    }
    (texture ? declaredTextures_ : declaredInputs_)[index] |= input.mask;
    // Declaring a register again adds another entry here, while its declared mask gathers the
    // components of all its declarations.
    program_.inputs.push_back(input);
    return true;
}

bool ProgramReader::readDefinition(Operands& operands)
{
    std::uint32_t target;
    if (!operands.take(target))
        return fail("length field shorter than the operands");
    // The bound on the register number is what lets finish() index constantSlots without a check
    // of its own.
    if (!isParameter(target) || registerType(target) != kConst || relativeAddressing(target) ||
        registerNumber(target) >= program_.constantCount)
        return fail("bad constant definition");
    DefinedConstant constant;
    constant.index = registerNumber(target);
    for (float& value : constant.value) {
        std::uint32_t bits;
        if (!operands.take(bits))
            return fail("length field shorter than the operands");
        // The token holds the float's bit pattern, so it is copied bit for bit; a conversion would
        // turn the integer's value into a float.
        std::memcpy(&value, &bits, sizeof value);
    }
    program_.definedConstants.push_back(constant);
    return true;
}

bool ProgramReader::readOperation(const OpcodeRule& rule, std::uint32_t token, Operands& operands)
{
    // Built up locally and appended only when every operand has been accepted, so `code` holds
    // only complete instructions.
    Instruction instruction;
    instruction.opcode = rule.opcode;
    instruction.sourceCount = rule.sources;
    const std::uint32_t control = controls(token);
    if (rule.opcode == Opcode::Texld) {
        if (control != kTexldPlain && control != kTexldProject && control != kTexldBias)
            return fail("bad texld controls");
        instruction.control = std::uint8_t(control == kTexldPlain     ? TexldVariant::Plain
                                           : control == kTexldProject ? TexldVariant::Projected
                                                                      : TexldVariant::Biased);
    } else if (rule.opcode == Opcode::Setp) {
        // The control bits are stored as they are and later read as a Comparison, so only 1 to 6
        // may pass.
        if (control < std::uint32_t(Comparison::Gt) || control > std::uint32_t(Comparison::Le))
            return fail("bad comparison");
        instruction.control = std::uint8_t(control);
    } else if (control != 0) {
        return fail("controls on an instruction that takes none");
    }
    if (predicated(token) && !version2x())
        return fail("predication outside 2_x");
    if (rule.opcode == Opcode::Texkill) {
        if (!readTexkillOperand(operands, instruction))
            return false;
    } else if (!readDestination(operands, rule, instruction.destination)) {
        return false;
    }
    for (std::uint32_t i = 0; i < rule.sources; ++i) {
        const bool sampler = rule.opcode == Opcode::Texld && i == 1;
        // Only the second source of a matrix instruction spans several registers: m4x4 with c4
        // reads c4 to c7, so all four have to pass the range check.
        const std::uint32_t rows = i == 1 && rule.rows ? rule.rows : 1;
        if (!(sampler ? readSampler(operands, instruction.sources[i]) : readSource(operands, rows, instruction.sources[i])))
            return false;
    }
    if (predicated(token) && !readPredicate(operands, instruction))
        return false;
    program_.code.push_back(instruction);
    return true;
}

// Texkill's operand has a write mask where a source has a swizzle. The register goes into
// sources[0], though sourceCount stays 0, and the mask goes into destination.mask. That
// destination names no register to write, so noteWrite() is not called.
bool ProgramReader::readTexkillOperand(Operands& operands, Instruction& instruction)
{
    std::uint32_t token;
    if (!operands.take(token))
        return fail("length field shorter than the operands");
    Source& source = instruction.sources[0];
    if (!isParameter(token) || relativeAddressing(token) || resultModifier(token) != 0 || resultShift(token) != 0 ||
        writeMask(token) == 0 || !fileOf(token, source.file, source.index))
        return fail("bad texkill operand");
    if (source.file != OperandFile::Temporary && source.file != OperandFile::Texture)
        return fail("texkill of a register other than r# or t#");
    instruction.destination.mask = std::uint8_t(writeMask(token));
    // The range check comes first because checkDeclared() indexes its table with the register
    // number. It matters only for t#, as r# needs no dcl.
    return checkRange(source.file, source.index, 1) && checkDeclared(source.file, source.index, 1);
}

bool ProgramReader::readDestination(Operands& operands, const OpcodeRule& rule, Destination& destination)
{
    std::uint32_t token;
    if (!operands.take(token))
        return fail("length field shorter than the operands");
    // Of the result modifiers only saturate and partial precision are accepted. Partial precision
    // is then dropped, since Destination has no field for it. An empty write mask is refused.
    if (!isParameter(token) || relativeAddressing(token) || resultShift(token) != 0 ||
        (resultModifier(token) & ~std::uint32_t(kSaturate | kPartialPrecision)) != 0 || writeMask(token) == 0 ||
        !fileOf(token, destination.file, destination.index))
        return fail("bad destination");
    destination.mask = std::uint8_t(writeMask(token));
    destination.saturate = (resultModifier(token) & kSaturate) != 0;
    if ((destination.mask & ~writableComponents(rule.opcode)) != 0)
        return fail("write mask not allowed for the instruction");
    const bool toAddress = destination.file == OperandFile::Address;
    const bool toPredicate = destination.file == OperandFile::Predicate;
    const bool readOnly = destination.file == OperandFile::Input || destination.file == OperandFile::Texture ||
                          destination.file == OperandFile::Constant;
    // The two `!=` tests work both ways: mova must write a0 and nothing else may, and setp must
    // write p0 and nothing else may. Texld may write only r#, so a sample cannot go straight to
    // oC#.
    if (readOnly || toAddress != (rule.opcode == Opcode::Mova) || toPredicate != (rule.opcode == Opcode::Setp) ||
        (rule.opcode == Opcode::Texld && destination.file != OperandFile::Temporary))
        return fail("destination register not writable by the instruction");
    if (!checkRange(destination.file, destination.index, 1))
        return false;
    // Follows the range check because noteWrite() indexes the output arrays with the register
    // number.
    noteWrite(destination);
    return true;
}

// Checks `rows` consecutive registers starting at the one named. Output registers, a0 and p0
// cannot be read as ordinary sources, although fileOf() recognises them.
bool ProgramReader::readSource(Operands& operands, std::uint32_t rows, Source& source)
{
    std::uint32_t token;
    if (!operands.take(token))
        return fail("length field shorter than the operands");
    if (!isParameter(token) || !fileOf(token, source.file, source.index))
        return fail("bad source");
    const OperandFile file = source.file;
    if (file != OperandFile::Temporary && file != OperandFile::Input && file != OperandFile::Texture &&
        file != OperandFile::Constant)
        return fail("source register not readable");
    const std::uint32_t modifier = sourceModifier(token);
    // Negation is the one modifier accepted here; an absolute value is expressed by the abs
    // instruction instead.
    if (modifier != kModNone && modifier != kModNegate)
        return fail("source modifier not in the shader model");
    source.modifier = modifier == kModNegate ? SourceModifier::Negate : SourceModifier::None;
    for (unsigned k = 0; k < 4; ++k)
        source.swizzle[k] = std::uint8_t(swizzleComponent(token, k));
    // A relative source takes a second token, which names a0 and selects its component through the
    // first swizzle entry. It has to be taken here, or it would be read as the next operand.
    if (relativeAddressing(token)) {
        std::uint32_t address;
        if (!vertex() || file != OperandFile::Constant)
            return fail("relative addressing outside the vertex constants");
        if (!operands.take(address))
            return fail("length field shorter than the operands");
        if (!isParameter(address) || registerType(address) != kAddrOrTexture || registerNumber(address) != 0 ||
            sourceModifier(address) != kModNone)
            return fail("bad relative address");
        source.relative = true;
        source.relativeComponent = std::uint8_t(swizzleComponent(address, 0));
        // Only the base register can be checked, because a0's value is not known until the program
        // runs. A dcl check is not needed for constants.
        return checkRange(file, source.index, 1);
    }
    return checkRange(file, source.index, rows) && checkDeclared(file, source.index, rows);
}

// Only the index is kept. source.file stays at its default and does not mean a temporary here; for
// texld the second source is a sampler number.
bool ProgramReader::readSampler(Operands& operands, Source& source)
{
    std::uint32_t token;
    if (!operands.take(token))
        return fail("length field shorter than the operands");
    const std::uint32_t index = registerNumber(token);
    if (!isParameter(token) || registerType(token) != kSampler || relativeAddressing(token) ||
        sourceModifier(token) != kModNone || index >= kSamplerRegisters)
        return fail("bad sampler operand");
    if (!declaredSamplers_[index])
        return fail("sampler used without dcl");
    source.index = std::uint16_t(index);
    return true;
}

bool ProgramReader::readPredicate(Operands& operands, Instruction& instruction)
{
    std::uint32_t token;
    if (!operands.take(token))
        return fail("length field shorter than the operands");
    const std::uint32_t modifier = sourceModifier(token);
    if (!isParameter(token) || registerType(token) != kPredicate || registerNumber(token) != 0 ||
        relativeAddressing(token) || (modifier != kModNone && modifier != kModNot))
        return fail("bad predicate");
    // The not modifier, which readSource() refuses, is accepted only on the predicate and selects
    // the lanes and components where p0 is false.
    instruction.predication = modifier == kModNot ? Predication::NotP0 : Predication::P0;
    for (unsigned k = 0; k < 4; ++k)
        instruction.predicateSwizzle[k] = std::uint8_t(swizzleComponent(token, k));
    return true;
}

// Turns a register token into a file and index, and returns false for a register that the
// program's kind or version does not have. The outputs may already be set by then, so callers must
// look at the result first.
bool ProgramReader::fileOf(std::uint32_t token, OperandFile& file, std::uint16_t& index)
{
    const std::uint32_t number = registerNumber(token);
    index = std::uint16_t(number);
    switch (registerType(token)) {
    case kTemp: file = OperandFile::Temporary; return true;
    case kInput: file = OperandFile::Input; return true;
    case kConst: file = OperandFile::Constant; return true;
    case kAddrOrTexture: file = vertex() ? OperandFile::Address : OperandFile::Texture; return true;
    case kPredicate: file = OperandFile::Predicate; return version2x();
    // Position, fog and point size share one register type and are told apart by number. Each
    // becomes a file of its own with one register, hence the index reset to 0.
    case kRastOut:
        if (number > kPointSizeOut)
            return false;
        file = number == kPositionOut ? OperandFile::Position
               : number == kFogOut    ? OperandFile::Fog
                                      : OperandFile::PointSize;
        index = 0;
        return vertex();
    case kAttrOut: file = OperandFile::Colour; return vertex();
    case kTexCrdOut: file = OperandFile::TexCoord; return vertex();
    case kColorOut: file = OperandFile::Target; return !vertex();
    case kDepthOut: file = OperandFile::Depth; return !vertex();
    default: return false;
    }
}

bool ProgramReader::checkRange(OperandFile file, std::uint32_t first, std::uint32_t count)
{
    // Files without a case below, such as a0, p0, oPos and oDepth, hold a single register, so only
    // index 0 passes.
    std::uint32_t limit = 1;
    switch (file) {
    case OperandFile::Temporary: limit = temporaryLimit(); break;
    case OperandFile::Input: limit = vertex() ? kVertexInputRegisters : kColourInputRegisters; break;
    case OperandFile::Texture:
    case OperandFile::TexCoord: limit = kTexCoordRegisters; break;
    case OperandFile::Constant: limit = program_.constantCount; break;
    case OperandFile::Colour: limit = kVertexColourOutputs; break;
    case OperandFile::Target: limit = kTargetOutputs; break;
    default: break;
    }
    // Testing `first` first keeps the subtraction from wrapping. For a four-row matrix at c254 in
    // a vertex shader, limit - first is 2, so the check fails and the message names register 257,
    // the last one wanted.
    if (first >= limit || count > limit - first)
        return fail("register " + std::to_string(first + count - 1) + " outside the shader model's range");
    // Raised by reads as well as writes, since both come through here: naming r5 makes the count
    // at least 6, even if r0 to r4 are never used.
    if (file == OperandFile::Temporary)
        program_.temporaryCount = std::max(program_.temporaryCount, first + count);
    return true;
}

bool ProgramReader::checkDeclared(OperandFile file, std::uint32_t first, std::uint32_t count)
{
    // Other files need no dcl. For these two the caller must have run checkRange() first, since
    // the tables are only as long as the register files.
    if (file != OperandFile::Input && file != OperandFile::Texture)
        return true;
    const std::uint8_t* declared = file == OperandFile::Input ? declaredInputs_ : declaredTextures_;
    for (std::uint32_t i = first; i < first + count; ++i)
        if (!declared[i])
            return fail("input register " + std::to_string(i) + " used without dcl");
    return true;
}

void ProgramReader::noteWrite(const Destination& destination)
{
    WrittenOutputs& outputs = program_.outputs;
    const std::uint8_t mask = destination.mask;
    switch (destination.file) {
    case OperandFile::Position: outputs.position |= mask; break;
    case OperandFile::Fog: outputs.fog |= mask; break;
    case OperandFile::PointSize: outputs.pointSize |= mask; break;
    case OperandFile::Colour: outputs.colours[destination.index] |= mask; break;
    case OperandFile::TexCoord: outputs.texCoords[destination.index] |= mask; break;
    case OperandFile::Target: outputs.targets[destination.index] |= mask; break;
    case OperandFile::Depth: outputs.depth |= mask; break;
    default: break;
    }
}

// Defined constants take the place of the device's within the program, the last definition of a register winning.
void ProgramReader::finish()
{
    program_.constantSlots.assign(program_.constantCount, -1);
    // Going upwards lets a later definition overwrite an earlier one: if entries 0 and 2 both
    // define c3, constantSlots[3] ends as 2. Both entries stay in the list.
    for (std::size_t i = 0; i < program_.definedConstants.size(); ++i)
        program_.constantSlots[program_.definedConstants[i].index] = std::int16_t(i);
}

}

bool readShader(const std::uint32_t* tokens, std::size_t available, ShaderProgram& program, std::string& error)
{
    // Has to be empty before reading starts, because readInstruction() takes a non-empty error as
    // the reason already given.
    error.clear();
    if (!tokens) {
        error = "no tokens";
        return false;
    }
    return ProgramReader(tokens, available, program, error).read();
}

}
