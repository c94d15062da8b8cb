// The Vuld legaliser: one pass rewrites each instruction by the first rule that applies, and passes
// repeat on the rewritten program until nothing changes.
#include "quelt3d/shaders/Legaliser.h"

#include "quelt3d/shaders/Validator.h"
#include "quelt3d/shaders/VuldFormat.h"
#include "quelt3d/shaders/VuldOpcodes.h"

#include <optional>

namespace quelt3d::shaders {

namespace {

using namespace legalise;

// Rewrites a program until it obeys the restrictions switched on by the flag bits. LegaliseProgram
// calls legaliseAt, which runs one Pass, validates what it produced and calls itself one level
// deeper on the result, until a pass finds nothing to change. The level is also the number of the
// pass's first scratch register, and it bounds the recursion. Rules see each other's output only
// in the next pass, so a rule must leave code that it does not match again. RewriteFailed abandons
// a pass when a matrix row cannot be encoded, and legaliseAt turns it into false.
struct RewriteFailed {};

// Selects 0, 1, 2, 2. It copies a three-component result out of a scratch register without reading
// the fourth component, which was not written.
constexpr std::uint8_t swizzleXyzz = 0xA4;
// Two bits per component, lowest first: xyzw, the four replicates, yzxw, zxyw and wzyx.
constexpr std::uint8_t allowedSwizzles[] = {0xE4, 0x00, 0x55, 0xAA, 0xFF, 0xC9, 0xD2, 0x1B};
// The same set in order of preference: allowedSwizzlesOnly takes the first candidate that fits, so
// replicates are tried before the mixed orders.
constexpr std::uint8_t swizzleCandidates[] = {0x00, 0x55, 0xAA, 0xFF, 0xE4, 0xC9, 0xD2, 0x1B};

bool isAllowedSwizzle(std::uint8_t swizzle)
{
    for (std::uint8_t allowed : allowedSwizzles)
        if (swizzle == allowed)
            return true;
    return false;
}

SourceOperand direct(std::uint8_t type, std::uint16_t number, std::uint8_t swizzle)
{
    SourceOperand operand;
    operand.type = type;
    operand.number = number;
    operand.swizzle = swizzle;
    return operand;
}

// Scratch registers count as temporaries, so an instruction that was moved into scratch no longer
// matches the rules for non-temporary destinations. Otherwise those rules would fire again in each
// pass until the depth limit.
bool isTemporary(std::uint8_t type) { return type == temporaryRegister || type == scratchRegister; }

// Compares whole registers, ignoring mask and swizzle. An indirect source is reported as
// different, because its register is known only when the program runs.
bool sameRegister(const DestinationOperand& destination, const SourceOperand& source)
{
    return !source.isIndirect() && destination.type == source.type && destination.number == source.number;
}

// The index register an indirect source was loaded from into A0.
struct AddressValue {
    std::uint8_t type;
    std::uint16_t number;
    std::uint8_t component;

    bool operator==(const AddressValue& other) const
    {
        return type == other.type && number == other.number && component == other.component;
    }
};

// Serves for a single run: it keeps a pointer to the input, which must outlive it, and run moves
// the output away.
class Pass {
public:
    Pass(const std::uint8_t* bytes, std::size_t length, std::uint64_t flags, int depth)
        : bytes_(bytes), length_(length), flags_(flags), depth_(depth)
    {
    }

    // The rewritten program, or nothing when no rule applied.
    std::optional<std::vector<std::uint8_t>> run();

private:
    bool on(std::uint64_t bit) const { return (flags_ & bit) != 0; }
    // Returning true means the replacement has been emitted in full; returning false means nothing
    // was emitted and the instruction is unchanged, so that run emits it as it stands. The rule
    // functions that return bool keep the same contract.
    bool rewrite(Instruction& instruction, const VuldOpcodeInfo& info);
    bool rewriteByOpcode(Instruction& instruction, const VuldOpcodeInfo& info);
    bool rewriteTexture(Instruction& instruction, const VuldOpcodeInfo& info);
    void emit(const Instruction& instruction);
    void emit(std::uint32_t opcode, const DestinationOperand& destination, const SourceOperand& first,
        const SourceOperand& second = {});
    void forgetAddressWrittenBy(const DestinationOperand& destination);

    // Operands of the pass's scratch temporaries and internal constants.
    DestinationOperand scratch(std::uint8_t mask, int offset = 0) const
    {
        // Offset 1 gives a second scratch register, for a rule that needs two intermediate results
        // at once.
        return {std::uint16_t(depth_ + offset), mask, scratchRegister};
    }
    SourceOperand scratchSource(std::uint8_t swizzle = identitySwizzle, int offset = 0) const
    {
        return direct(scratchRegister, std::uint16_t(depth_ + offset), swizzle);
    }
    // Rules read component 0 of this vector as the number 0 and component 1 as the number 1, so
    // internal constant 0 must hold those values when the program runs.
    static SourceOperand constantZeroOne(std::uint8_t swizzle) { return direct(internalConstantRegister, 0, swizzle); }
    static std::uint8_t naturalMask(const VuldOpcodeInfo& info) { return info.has(opcodeFlags::maskXyz) ? 0x7 : fullMask; }
    void mov(const DestinationOperand& destination, const SourceOperand& source);

    // The rules.
    bool throughAddressRegister(Instruction& instruction, const VuldOpcodeInfo& info);
    bool allowedSwizzlesOnly(Instruction& instruction, const VuldOpcodeInfo& info);
    void viaScratch(Instruction instruction, const VuldOpcodeInfo& info);
    void copyFirstSource(Instruction instruction, const VuldOpcodeInfo& info);
    void expandCompareEqual(const Instruction& instruction);
    void replicateSources(const Instruction& instruction, const VuldOpcodeInfo& info);
    void splitMatrix(const Instruction& instruction);
    void expandNormalise(const Instruction& instruction);
    void expandSaturate(const Instruction& instruction);
    std::uint8_t mattering(const Instruction& instruction, const VuldOpcodeInfo& info, int source) const;

    const std::uint8_t* bytes_;
    std::size_t length_;
    std::uint64_t flags_;
    int depth_;
    std::vector<std::uint8_t> out_;
    bool changed_ = false;
    // The index value known to be in the address register, or empty. It starts empty in each pass,
    // so the first indirect source rewritten always gets its own load.
    std::optional<AddressValue> address_;
};

std::optional<std::vector<std::uint8_t>> Pass::run()
{
    // The header is copied unchanged; legaliseAt has already checked that the input is long enough
    // for it.
    out_.assign(bytes_, bytes_ + headerSize);
    const std::size_t count = tokenCount(length_);
    // Two tokens per instruction is only an estimate; a rule may emit more, and emit grows the
    // buffer as needed.
    out_.reserve(headerSize + count * tokenSize * 2);
    for (std::size_t k = 0; k < count; ++k) {
        Instruction instruction = decodeInstruction(tokenAt(bytes_, k));
        // Copied first because rules may alter the instruction in place.
        const DestinationOperand written = instruction.destination;
        const VuldOpcodeInfo* info = opcodeInfo(instruction.opcode);
        // An opcode without a table entry is passed through unchanged, since no rule can tell what
        // its operands are.
        if (info && rewrite(instruction, *info))
            changed_ = true;
        else
            emit(instruction);
        // Comes after the instruction is emitted, because an instruction may read its index
        // register and overwrite it: its own read still needs the old value, and only later ones
        // need a new load.
        forgetAddressWrittenBy(written);
    }
    if (!changed_)
        return std::nullopt;
    return std::move(out_);
}

void Pass::emit(const Instruction& instruction)
{
    const std::size_t at = out_.size();
    out_.resize(at + tokenSize);
    // The pointer is taken after the resize, which may have moved the buffer.
    encodeInstruction(instruction, out_.data() + at);
}

void Pass::emit(std::uint32_t opcode, const DestinationOperand& destination, const SourceOperand& first,
    const SourceOperand& second)
{
    Instruction instruction;
    instruction.opcode = opcode;
    instruction.destination = destination;
    instruction.source[0] = first;
    instruction.source[1] = second;
    emit(instruction);
}

void Pass::mov(const DestinationOperand& destination, const SourceOperand& source)
{
    emit(opMov, destination, source);
}

// Only a write to the loaded component matters: with the index taken from component 0 of a
// register, mask 0x2 keeps the known value and mask 0x3 drops it.
void Pass::forgetAddressWrittenBy(const DestinationOperand& destination)
{
    if (address_ && destination.type == address_->type && destination.number == address_->number
        && (destination.mask & (1u << address_->component)))
        address_.reset();
}

// The first rule that applies wins, and the others get their turn when the next pass reads the
// emitted code. Rules on how operands are addressed and swizzled come before those that replace
// the opcode, so the order here also decides what the later rules find.
bool Pass::rewrite(Instruction& instruction, const VuldOpcodeInfo& info)
{
    if (throughAddressRegister(instruction, info) || allowedSwizzlesOnly(instruction, info))
        return true;
    // Texture reads are left out because one of their source slots holds a sampler, not a
    // register.
    const bool twoSources = info.sourceCount() == 2 && !info.samplesTexture();
    const SourceOperand& first = instruction.source[0];
    const SourceOperand& second = instruction.source[1];
    if (on(indirectFirst) && twoSources && first.isIndirect()) {
        copyFirstSource(instruction, info);
        return true;
    }
    // Only the register types are compared, so reading the same attribute twice is rewritten too.
    // Afterwards the first source is a scratch register and the rule no longer matches.
    if (on(twoAttributes) && twoSources && first.type == attributeRegister && second.type == attributeRegister) {
        copyFirstSource(instruction, info);
        return true;
    }
    if (on(compareEqual) && (instruction.opcode == opSeq || instruction.opcode == opSne)) {
        expandCompareEqual(instruction);
        return true;
    }
    if (on(twoVaryings) && twoSources && first.type == varyingRegister && second.type == varyingRegister) {
        copyFirstSource(instruction, info);
        return true;
    }
    // A plain mov is exempt because viaScratch itself ends in one; without the exemption the rule
    // would match its own result in each pass until the depth limit.
    if (on(outputViaScratch) && instruction.destination.type == outputRegister
        && !info.has(opcodeFlags::noDestination)
        && !(instruction.opcode == opMov && first.swizzle == identitySwizzle)) {
        viaScratch(instruction, info);
        return true;
    }
    return rewriteByOpcode(instruction, info);
}

bool Pass::rewriteByOpcode(Instruction& instruction, const VuldOpcodeInfo& info)
{
    const DestinationOperand& destination = instruction.destination;
    const SourceOperand* source = instruction.source;
    switch (instruction.opcode) {
    case opRcp:
    case opSqt:
    case opRsq:
    case opPow:
    case opLog:
    case opExp:
        // Runs ahead of the switch below, so that the rules there for square root and power meet
        // these opcodes only once their sources are replicates, if this flag is on.
        if (on(replicateScalar)
            && (!isReplicate(source[0].swizzle) || (info.source[1] && !isReplicate(source[1].swizzle)))) {
            replicateSources(instruction, info);
            return true;
        }
        break;
    default:
        break;
    }
    switch (instruction.opcode) {
    case opDiv:
        if (!on(divide))
            return false;
        // a / b becomes a * (1 / b): 6 / 4 gives 0.25 and then 1.5. All four reciprocals are
        // computed, so the mul can read scratch with the identity swizzle under any mask.
        emit(opRcp, scratch(fullMask), source[1]);
        instruction.opcode = opMul;
        instruction.source[1] = scratchSource();
        emit(instruction);
        return true;
    case opSqt:
        if (!on(squareRoot))
            return false;
        // The square root is taken as the reciprocal root of the reciprocal: for 4, rcp gives 0.25
        // and rsq gives 2.
        emit(opRcp, scratch(destination.mask), source[0]);
        instruction.opcode = opRsq;
        instruction.source[0] = scratchSource();
        emit(instruction);
        return true;
    case opPow:
        // The aliasing test looks only at the second source, the exponent; a destination shared
        // with the base does not trigger it.
        if ((on(powerOrCrossToOutput) && !isTemporary(destination.type))
            || (on(powerAliasing) && sameRegister(destination, source[1]))) {
            viaScratch(instruction, info);
            return true;
        }
        return false;
    case opNrm:
        if (on(normalise)) {
            expandNormalise(instruction);
            return true;
        }
        // The vector is normalised in scratch with all three components, and the copy then applies
        // the destination's own mask. The emitted nrm has a temporary destination, a full xyz mask
        // and a source in another register, so neither condition holds for it again.
        if ((on(normaliseInPlace) && (sameRegister(destination, source[0]) || !isTemporary(destination.type)))
            || (on(normaliseMask) && (destination.mask & 0x7) != 0x7)) {
            Instruction inScratch = instruction;
            inScratch.destination = scratch(0x7);
            emit(inScratch);
            mov(destination, scratchSource(swizzleXyzz));
            return true;
        }
        return false;
    case opCrs:
        if (on(powerOrCrossToOutput) && !isTemporary(destination.type)) {
            viaScratch(instruction, info);
            return true;
        }
        if (on(swizzledCross) && (source[0].swizzle != identitySwizzle || source[1].swizzle != identitySwizzle)) {
            // One source is copied per pass. When both are swizzled, the second is found by the
            // next pass, which has a scratch register of its own.
            const int s = source[0].swizzle != identitySwizzle ? 0 : 1;
            mov(scratch(fullMask), source[s]);
            instruction.source[s] = scratchSource();
            emit(instruction);
            return true;
        }
        if (on(crossAliasing) && (sameRegister(destination, source[0]) || sameRegister(destination, source[1]))) {
            viaScratch(instruction, info);
            return true;
        }
        return false;
    case opNeg:
        if (!on(negate))
            return false;
        instruction.opcode = opSub;
        // The operand has to move to the second slot before the first is overwritten with zero,
        // giving 0 - x.
        instruction.source[1] = source[0];
        instruction.source[0] = constantZeroOne(replicate(0));
        emit(instruction);
        return true;
    case opSat:
        if (!on(saturate))
            return false;
        expandSaturate(instruction);
        return true;
    case opM33:
    case opM44:
    case opM34: {
        const int rows = VuldOpcodeInfo::rows(info.source[1]);
        const std::uint8_t rowMask = rows == 4 ? fullMask : 0x7;
        // Splitting also settles an unusual mask, because the rows are gathered in scratch and the
        // final mov may carry any mask.
        if (on(matrices) || (on(matrixMask) && destination.mask != rowMask)) {
            splitMatrix(instruction);
            return true;
        }
        bool aliased = sameRegister(destination, source[0]);
        // A matrix fills consecutive registers: with four rows starting at number 4, a destination
        // numbered 4 to 7 of the same type is aliased. An indirect matrix is not compared, since
        // its registers are unknown here.
        for (int row = 0; row < rows && !source[1].isIndirect(); ++row)
            aliased = aliased
                || (destination.type == source[1].type && destination.number == source[1].number + row);
        if (on(matrixAliasing) && aliased) {
            viaScratch(instruction, info);
            return true;
        }
        return false;
    }
    case opTex:
    case opTed:
        return rewriteTexture(instruction, info);
    case opKil:
        // A scratch source marks a kil that has been rewritten already, which stops the rule from
        // repeating.
        if (!on(kill) || source[0].type == scratchRegister)
            return false;
        // The mov applies the original swizzle, so the component that was tested lands in the
        // first component of scratch, the one kil then reads.
        mov(scratch(fullMask), source[0]);
        instruction.source[0] = scratchSource(replicate(0));
        emit(instruction);
        return true;
    default:
        return false;
    }
}

bool Pass::rewriteTexture(Instruction& instruction, const VuldOpcodeInfo& info)
{
    SamplerOperand sampler = instruction.sampler();
    // The mark is stored in the sampler bits of the token, so it survives into later passes and
    // keeps the format rules below from expanding the same read again.
    const bool legalised = (sampler.special() & specialLegalised) != 0;
    const DestinationOperand destination = instruction.destination;
    auto markLegalised = [&](Instruction& read) {
        SamplerOperand marked = sampler;
        marked.specialAndWrap |= specialLegalised;
        read.setSampler(marked);
    };
    if (on(channelTexture) && !legalised
        && (sampler.format() == formatOneChannel || sampler.format() == formatTwoChannels)) {
        markLegalised(instruction);
        emit(instruction);
        // A one-channel texture has its second and third components set to 0, a two-channel one
        // only its third. With mask 0x3 the first case clears mask 0x2, while the second has
        // nothing to clear and emits no mov.
        const std::uint8_t cleared = sampler.format() == formatOneChannel ? 0x6 : 0x4;
        // Must follow the read, which writes these components as well.
        if (destination.mask & cleared)
            mov({destination.number, std::uint8_t(destination.mask & cleared), destination.type},
                constantZeroOne(replicate(0)));
        return true;
    }
    if ((on(dxt5Texture) && !legalised && sampler.format() == formatDxt5)
        || (on(dxt1Texture) && !legalised && sampler.format() == formatDxt1)) {
        Instruction read = instruction;
        markLegalised(read);
        read.destination = scratch(fullMask);
        emit(read);
        if (sampler.format() == formatDxt1) {
            // The fourth component is forced to 1 in scratch, so the destination receives the
            // finished colour in a single write.
            mov(scratch(0x8), constantZeroOne(replicate(1)));
        } else {
            mov(scratch(0x8), scratchSource(replicate(1)));
            read.destination = scratch(0x7);
            emit(read);
        }
        mov(destination, scratchSource());
        return true;
    }
    // The read fills a whole scratch register and the mov applies the partial mask; the new read
    // has a full mask and does not match again.
    if (on(maskedTexture) && destination.mask != fullMask) {
        viaScratch(instruction, info);
        return true;
    }
    const SourceOperand& coordinate = instruction.source[0];
    // The copied coordinate is in scratch, so it is neither a constant nor in need of a swizzle,
    // and both conditions are settled at once.
    if ((on(swizzledTexture) && coordinate.swizzle != identitySwizzle)
        || (on(constantTexture) && coordinate.type == constantRegister)) {
        copyFirstSource(instruction, info);
        return true;
    }
    return false;
}

// Loads the index of an indirect source into component 0 of the address register and makes the
// source index through that instead. What is already loaded is remembered in address_, so two
// instructions in a row that index by the same component share one load.
bool Pass::throughAddressRegister(Instruction& instruction, const VuldOpcodeInfo& info)
{
    if (!on(throughAddress))
        return false;
    bool rewritten = false;
    for (int s = 0; s < 2; ++s) {
        SourceOperand& source = instruction.source[s];
        // A source that already goes through the address register is passed over, which ends the
        // rewriting.
        if (info.source[s] == sourceFlags::unused || (info.source[s] & sourceFlags::sampler)
            || !source.isIndirect() || source.indexType == addressRegister)
            continue;
        const AddressValue value{source.indexType, source.number, std::uint8_t(source.indexSelect & 3)};
        if (!address_ || !(*address_ == value)) {
            mov({0, 0x1, addressRegister}, direct(value.type, value.number, replicate(value.component)));
            address_ = value;
        }
        // In an indirect source the number belongs to the index register, so it becomes that of
        // the address register. Type and offset stay, and still say what is indexed and how far
        // from the index.
        source.number = 0;
        source.indexType = addressRegister;
        source.indexSelect = 0;
        rewritten = true;
    }
    if (rewritten)
        emit(instruction);
    return rewritten;
}

// Returns a mask of the source components that can affect the result; a swizzle may be changed
// freely in the others. For a per-component opcode that is the destination mask, since each result
// component depends on the same position in the source.
std::uint8_t Pass::mattering(const Instruction& instruction, const VuldOpcodeInfo& info, int source) const
{
    switch (instruction.opcode) {
    case opCrs:
    case opDp3:
    case opM33:
        return 0x7;
    case opTex:
        if (source == 0 && instruction.sampler().dimension() == 0)
            return 0x3;
        break;
    default:
        break;
    }
    if (info.has(opcodeFlags::notPerComponent))
        return fullMask;
    return instruction.destination.mask & fullMask;
}

bool Pass::allowedSwizzlesOnly(Instruction& instruction, const VuldOpcodeInfo& info)
{
    if (!on(swizzles))
        return false;
    bool rewritten = false;
    int gathered = -1;
    for (int s = 0; s < 2; ++s) {
        SourceOperand& source = instruction.source[s];
        if (info.source[s] == sourceFlags::unused || (info.source[s] & sourceFlags::sampler)
            || isAllowedSwizzle(source.swizzle))
            continue;
        // Set even when no candidate fits, because the source is then gathered below or left for
        // the next pass.
        rewritten = true;
        const std::uint8_t matters = mattering(instruction, info, s);
        bool merged = false;
        // Keeps the selections that matter and fills the rest from a candidate until the mix is
        // allowed. For 0xA4 under mask 0x7 only the last position is free: 0x00, 0x55 and 0xAA
        // give 0x24, 0x64 and 0xA4, all refused, and 0xFF gives 0xE4.
        for (std::uint8_t candidate : swizzleCandidates) {
            std::uint8_t merge = 0;
            for (int c = 0; c < 4; ++c)
                merge |= std::uint8_t(swizzleSelect((matters >> c) & 1 ? source.swizzle : candidate, c) << (2 * c));
            if (isAllowedSwizzle(merge)) {
                source.swizzle = merge;
                merged = true;
                break;
            }
        }
        // Only the first source that cannot be merged is gathered, as one scratch register holds
        // one operand; a second one keeps its swizzle until the next pass.
        if (!merged && gathered < 0)
            gathered = s;
    }
    if (gathered >= 0) {
        SourceOperand& source = instruction.source[gathered];
        const std::uint8_t matters = mattering(instruction, info, gathered);
        // Builds the operand with one mov per component that matters, each using an allowed
        // replicate. For 0x50 read in full, the four movs select 0, 0, 1 and 1, after which
        // scratch is read with the identity swizzle.
        for (int c = 0; c < 4; ++c) {
            if (!((matters >> c) & 1))
                continue;
            SourceOperand component = source;
            component.swizzle = replicate(swizzleSelect(source.swizzle, c));
            mov(scratch(std::uint8_t(1u << c)), component);
        }
        source = scratchSource();
    }
    if (rewritten)
        emit(instruction);
    return rewritten;
}

// The result is computed under the opcode's natural mask, and the real destination is touched only
// by the closing mov. A destination that is also a source is therefore read completely before it
// changes, and its partial mask does not reach the opcode.
void Pass::viaScratch(Instruction instruction, const VuldOpcodeInfo& info)
{
    const DestinationOperand destination = instruction.destination;
    instruction.destination = scratch(naturalMask(info));
    emit(instruction);
    mov(destination, scratchSource());
}

void Pass::copyFirstSource(Instruction instruction, const VuldOpcodeInfo& info)
{
    mov(scratch(fullMask), instruction.source[0]);
    // The mov has already applied the swizzle, so scratch is read plainly; a scalar source finds
    // its value in the first component.
    instruction.source[0] = scratchSource((info.source[0] & sourceFlags::scalar) ? replicate(0) : identitySwizzle);
    emit(instruction);
}

// Equality is tested as a >= b and b >= a, joined with min; inequality as a < b or b < a, joined
// with max. For 2 and 3 the two >= results are 0 and 1, so seq gives 0, while the two < results
// are 1 and 0, so sne gives 1.
void Pass::expandCompareEqual(const Instruction& instruction)
{
    const bool equal = instruction.opcode == opSeq;
    Instruction compare = instruction;
    compare.opcode = equal ? opSge : opSlt;
    compare.destination = scratch(fullMask);
    emit(compare);
    std::swap(compare.source[0], compare.source[1]);
    compare.destination = scratch(fullMask, 1);
    emit(compare);
    emit(equal ? opMin : opMax, instruction.destination, scratchSource(), scratchSource(identitySwizzle, 1));
}

// Splits an opcode into one instruction per destination component, each with replicate swizzles.
// It writes straight to the destination where that is possible and otherwise collects the
// components in scratch.
void Pass::replicateSources(const Instruction& instruction, const VuldOpcodeInfo& info)
{
    const DestinationOperand& destination = instruction.destination;
    // A component computed earlier must not be read as a source by a later one.
    bool overwritesSource = false;
    std::uint8_t written = 0;
    for (int c = 0; c < 4; ++c) {
        if (!(destination.mask & (1u << c)))
            continue;
        // Checked before the current component is added to written, since an instruction may read
        // what it overwrites itself. A reciprocal of a register into itself under mask 0x3 with
        // swizzle yx needs scratch: the second step reads x, which the first replaced. With
        // swizzle xy it does not.
        for (int s = 0; s < 2; ++s)
            if (info.source[s] && sameRegister(destination, instruction.source[s])
                && (written & (1u << swizzleSelect(instruction.source[s].swizzle, c))))
                overwritesSource = true;
        written |= std::uint8_t(1u << c);
    }
    for (int c = 0; c < 4; ++c) {
        if (!(destination.mask & (1u << c)))
            continue;
        Instruction single = instruction;
        single.destination = overwritesSource ? scratch(std::uint8_t(1u << c))
                                              : DestinationOperand{destination.number, std::uint8_t(1u << c), destination.type};
        for (int s = 0; s < 2; ++s)
            if (info.source[s])
                single.source[s].swizzle = replicate(swizzleSelect(instruction.source[s].swizzle, c));
        emit(single);
    }
    if (overwritesSource)
        mov(destination, scratchSource());
}

// Computes one dot product per matrix row, with row n going to component n of scratch. The vector
// and the matrix stay intact until the last mov, so a destination that overlaps them does no harm.
void Pass::splitMatrix(const Instruction& instruction)
{
    const int rows = instruction.opcode == opM44 ? 4 : 3;
    for (int row = 0; row < rows; ++row) {
        Instruction product;
        product.opcode = instruction.opcode == opM33 ? opDp3 : opDp4;
        product.destination = scratch(std::uint8_t(1u << row));
        product.source[0] = instruction.source[0];
        SourceOperand rowOperand = instruction.source[1];
        if (rowOperand.isIndirect()) {
            const int offset = rowOperand.offset + row;
            // The offset is a signed byte: a four-row matrix at offset 125 would need 128 for its
            // last row. The whole rewrite fails rather than letting the number wrap to another
            // register.
            if (offset > 127)
                throw RewriteFailed{};
            rowOperand.offset = std::int8_t(offset);
        } else {
            const int number = rowOperand.number + row;
            if (number > 0xFFFF)
                throw RewriteFailed{};
            rowOperand.number = std::uint16_t(number);
        }
        product.source[1] = rowOperand;
        emit(product);
    }
    // With three rows the fourth component of scratch is not written, so the third is read in its
    // place.
    mov(instruction.destination, scratchSource(instruction.opcode == opM44 ? identitySwizzle : swizzleXyzz));
}

// Scales the vector by the reciprocal root of its squared length: for (3, 4, 0), dp3 gives 25, rsq
// gives 0.2 and the product is (0.6, 0.8, 0). Writing the destination last lets it be the source
// register too.
void Pass::expandNormalise(const Instruction& instruction)
{
    emit(opDp3, scratch(0x1), instruction.source[0], instruction.source[0]);
    emit(opRsq, scratch(0x1), scratchSource(replicate(0)));
    emit(opMul, instruction.destination, scratchSource(replicate(0)), instruction.source[0]);
}

// Takes min with 1 and then max with 0: 1.7 becomes 1 and stays 1, while -0.3 passes the min and
// becomes 0.
void Pass::expandSaturate(const Instruction& instruction)
{
    mov(scratch(fullMask), constantZeroOne(replicate(1)));
    emit(opMin, scratch(fullMask), instruction.source[0], scratchSource());
    emit(opMax, instruction.destination, scratchSource(), constantZeroOne(replicate(0)));
}

// Returns true with output left empty when the program needed no change, so an empty result means
// that the input itself is to be used. On false, output stays as it was.
bool legaliseAt(const std::uint8_t* bytes, std::size_t length, std::uint64_t flags, int depth,
    std::vector<std::uint8_t>& output, bool raiseValidation, int& passes)
{
    // Reaching the limit counts as failure, which also ends a combination of rules that keeps on
    // rewriting.
    if (depth >= depthLimit || !bytes || length < headerSize)
        return false;
    std::optional<std::vector<std::uint8_t>> rewritten;
    try {
        // The pass gets the current depth, so its first scratch register differs from that of the
        // passes before it.
        rewritten = Pass(bytes, length, flags, depth).run();
    } catch (const RewriteFailed&) {
        return false;
    }
    if (!rewritten)
        return true;
    // Counts passes that changed something, including one whose result then fails validation.
    ++passes;
    ValidationRecord record;
    try {
        // Each intermediate program is validated before the next pass decodes it. A validation
        // error arrives as a thrown int, which is passed on or turned into false as the caller
        // chose.
        ValidateProgram(rewritten->data(), rewritten->size(), true, 2, record);
    } catch (int) {
        if (raiseValidation)
            throw;
        return false;
    }
    std::vector<std::uint8_t> further;
    if (!legaliseAt(rewritten->data(), rewritten->size(), flags, depth + 1, further, raiseValidation, passes))
        return false;
    // An empty further means the deeper level found nothing to change, so this level's program is
    // the final one.
    output = further.empty() ? std::move(*rewritten) : std::move(further);
    return true;
}

}

// True with an empty output says that the given bytes already satisfy the flags. A starting depth
// above 0 moves the scratch numbers up and leaves fewer passes before the limit.
bool LegaliseProgram(const std::uint8_t* bytes, std::size_t length, std::uint64_t flags,
    std::vector<std::uint8_t>& output, const LegaliseOptions& options)
{
    output.clear();
    int changes = 0;
    const bool legalised = legaliseAt(bytes, length, flags, options.depth, output, options.raiseValidation, changes);
    // The count is stored on failure too, but not when a validation error is passed on as an
    // exception.
    if (options.passes)
        *options.passes = changes;
    return legalised;
}

}
