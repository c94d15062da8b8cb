// Encoding a legalised Vuld program as a Direct3D 9 shader token stream: declarations, internal constants, the
// instructions with expansions for opcodes without a counterpart, and a vertex program's position epilogue.
#include "quelt3d/shaders/ProgramEncoderD3D9.h"

#include "platform/d3d9/D3D9Types.h"
#include "quelt3d/shaders/TokenStreamD3D9.h"
#include "quelt3d/shaders/VuldFormat.h"
#include "quelt3d/shaders/VuldOpcodes.h"

#include <algorithm>
#include <cstring>

namespace quelt3d::shaders {

namespace {

namespace tokens = d3d9sw::tokens;

// Turns one Vuld program into Direct3D 9 shader tokens. EncodeProgramD3D9 checks the header and
// runs a one-use Encoder, which decodes the instructions, numbers the inputs, works out which
// scratch registers are taken at each instruction, and then writes declarations, constants and
// code to one token stream in that order. The program's operands reach target registers through
// map, which enforces the layout's limits. Whatever the target cannot express throws
// Untranslatable from any depth, and the entry point turns that into false.
struct Untranslatable {};

// Row 0 holds the 0 and 1 that comparisons choose between. Rows 1 and 2 are the two constant
// operands sincos takes in shader model 2. Row 3 holds 1/(2 pi), 0.5, 2 pi and -pi for reducing an
// angle.
constexpr float internalConstantValues[4][4] = {
    {0, 1, 0, 0},
    {-1.55009923e-06f, -2.17013894e-05f, 0.00260416674f, 0.00026041668f},
    {-0.020833334f, -0.125f, 1, 0.5f},
    {0.159154937f, 0.5f, 6.28318548f, -3.14159274f},
};
constexpr std::uint32_t positionOffsetConstant = 4;  // c[L+4], supplied by the render stage

// Opcodes with a direct counterpart.
std::uint32_t directOpcode(std::uint32_t opcode)
{
    switch (opcode) {
    case opMov: return tokens::kMov;
    case opAdd: return tokens::kAdd;
    case opMul: return tokens::kMul;
    case opRcp: return tokens::kRcp;
    case opMin: return tokens::kMin;
    case opMax: return tokens::kMax;
    case opFrc: return tokens::kFrc;
    case opRsq: return tokens::kRsq;
    case opPow: return tokens::kPow;
    case opLog: return tokens::kLog;
    case opExp: return tokens::kExp;
    case opNrm: return tokens::kNrm;
    case opCrs: return tokens::kCrs;
    case opDp3: return tokens::kDp3;
    case opDp4: return tokens::kDp4;
    case opAbs: return tokens::kAbs;
    case opM33: return tokens::kM3x3;
    case opM44: return tokens::kM4x4;
    // Zero is the target's nop, so it cannot clash with a real counterpart; translate takes it as
    // a sign to look for an expansion.
    default: return 0;
    }
}

// setp's comparison for a set-on-compare opcode.
std::uint32_t comparisonOf(std::uint32_t opcode)
{
    // The results are Direct3D 9's comparison codes: 2 equal, 3 greater or equal, 4 less, 5 not
    // equal. The default is right only because compare is reached with just these four opcodes.
    switch (opcode) {
    case opSge: return 3;
    case opSlt: return 4;
    case opSeq: return 2;
    default: return 5;  // sne
    }
}

// One more than the highest temporary the program uses within the limit, 0 when it uses none.
std::uint32_t temporariesUsed(const ProgramUsage& usage, std::uint32_t limit)
{
    // Gaps count as used: with only r0 and r2 marked the result is 3. A temporary at or above the
    // limit is not counted, so map later refuses the instruction that names it.
    std::uint32_t count = std::min<std::uint32_t>(limit, ProgramUsage::temporaries);
    while (count > 0 && usage.temporariesUsed[count - 1] == 0)
        --count;
    return count;
}

TargetSource negated(TargetSource source)
{
    source.negate = !source.negate;
    return source;
}

class Encoder {
public:
    // The version token's low half is 0x0200 when strict and 0x0201 for 2.x. The initialisers call
    // vertex() and read layout_, so layout_ has to stay declared ahead of stream_, temporaries_
    // and firstScratch_.
    Encoder(const std::uint8_t* bytes, std::size_t length, const ProgramUsage& usage, const EncodingLayout& layout)
        : bytes_(bytes), count_(tokenCount(length)), usage_(usage), layout_(layout),
          stream_((vertex() ? tokens::kVertexVersionPrefix : tokens::kPixelVersionPrefix) | 2u << 8
              | (layout.strict ? 0u : 1u)),
          temporaries_(temporariesUsed(usage, layout.temporaryLimit)), firstScratch_(temporaries_ + (vertex() ? 1 : 0))
    {
    }

    void encode(EncodedProgram& encoded);

private:
    bool vertex() const { return layout_.programType == vertexProgram; }
    void scan();
    void findBusyScratch();
    void noteAttribute(std::uint32_t number);
    void declare();
    void defineConstants();
    void translate(const Instruction& in);
    void simple(std::uint32_t opcode, const Instruction& in, bool saturate = false);
    void matrixRows(const Instruction& in);
    void sineCosine(const Instruction& in);
    void kill(const Instruction& in);
    void texture(const Instruction& in);
    void compare(const Instruction& in);
    void compareWithoutPredicate(const Instruction& in);
    void epilogue();

    TargetRegister map(std::uint8_t type, std::uint32_t number) const;
    TargetRegister scratch(std::uint32_t n) const;
    TargetRegister extraScratch(std::uint32_t n) const;
    TargetSource source(const SourceOperand& operand, int row = 0) const;
    // Names the same registers that defineConstants fills, so a new use of a row also needs its
    // condition there.
    TargetSource internal(std::uint32_t n, std::uint8_t swizzle) const
    {
        return {{tokens::kConst, layout_.constantLimit + n}, swizzle};
    }
    TargetDestination destination(const DestinationOperand& operand) const
    {
        return {map(operand.type, operand.number), operand.mask, false};
    }

    // The bytes, usage and layout are borrowed and must outlive the encoder.
    const std::uint8_t* bytes_;
    std::size_t count_;
    const ProgramUsage& usage_;
    const EncodingLayout& layout_;
    TokenStream stream_;
    // Input register of each attribute, unusedAttribute until scan has numbered it.
    std::uint8_t attributeNumbers_[ProgramUsage::attributes];
    bool joinedToNext_[ProgramUsage::attributes] = {};  // attribute n and n + 1 are rows of one matrix
    // Next free input register; advances only when the layout asks for compact inputs.
    std::uint32_t nextAttribute_ = 0;
    std::vector<Instruction> instructions_;
    // Per instruction, bit n: scratch temporary n is read or written by it or holds a value read later.
    std::vector<std::uint32_t> busyScratch_;
    std::uint32_t busy_ = 0;  // of the instruction being translated
    // The program's temporaries are r0 up to below this; a vertex program's output goes to this one, and the
    // scratch temporaries follow, so that they take as few registers as the program leaves.
    std::uint32_t temporaries_;
    // With three program temporaries, a vertex program puts its output in r3 and scratch from r4
    // on; a fragment program writes its colour register directly, so its scratch starts at r3.
    std::uint32_t firstScratch_;
};

// One bit per register in a 32-bit mask; scratchBit tests against this first because a shift by 32
// or more would be undefined.
constexpr std::uint32_t trackedScratch = 32;

// Bit n for scratch temporary n (untracked above the bitmask).
std::uint32_t scratchBit(std::uint8_t type, std::uint32_t number)
{
    return type == scratchRegister && number < trackedScratch ? 1u << number : 0u;
}

std::uint32_t scratchRead(const Instruction& in, const VuldOpcodeInfo& info)
{
    // Collects the scratch registers the sources read. An indirect operand reads its index
    // register, and a matrix operand reads one register per row: four rows from scratch 2 give
    // bits 2 to 5, or 0x3C.
    std::uint32_t bits = 0;
    for (int s = 0; s < 2; ++s) {
        const SourceOperand& operand = in.source[s];
        if (info.source[s] == 0 || info.source[s] & sourceFlags::sampler)
            continue;
        if (operand.isIndirect()) {
            bits |= scratchBit(operand.indexType, operand.number);
            continue;
        }
        for (int row = 0; row < VuldOpcodeInfo::rows(info.source[s]); ++row)
            bits |= scratchBit(operand.type, operand.number + std::uint32_t(row));
    }
    return bits;
}

// Numbers `number` and the attributes joined to it as rows of one matrix, keeping those consecutive.
void Encoder::noteAttribute(std::uint32_t number)
{
    if (number >= ProgramUsage::attributes)
        throw Untranslatable{};
    // Goes back to the start of the joined run, so that a read of a middle row numbers the whole
    // matrix. If attributes 4 to 7 are joined and 6 is met first, 4 to 7 still get consecutive
    // registers.
    std::uint32_t first = number;
    while (first > 0 && joinedToNext_[first - 1])
        --first;
    // A run is numbered as a whole, so a number on its first attribute means all of it is done.
    if (attributeNumbers_[first] != unusedAttribute)
        return;
    for (std::uint32_t a = first; a < ProgramUsage::attributes; ++a) {
        attributeNumbers_[a] = std::uint8_t(layout_.compactInputs ? nextAttribute_++ : a);
        if (!joinedToNext_[a])
            break;
    }
}

// Calls `f(number, rows)` for each attribute a source of `in` reads directly.
template <class F>
void forEachAttributeRead(const Instruction& in, const VuldOpcodeInfo& info, F f)
{
    for (int s = 0; s < 2; ++s) {
        const SourceOperand& operand = in.source[s];
        if (info.source[s] != 0 && !(info.source[s] & sourceFlags::sampler) && operand.type == attributeRegister
            && !operand.isIndirect())
            f(std::uint32_t(operand.number), VuldOpcodeInfo::rows(info.source[s]));
    }
}

// Decodes the instructions and numbers the attributes in order of use.
void Encoder::scan()
{
    // Two passes are needed: all joins must be known before the first number is given, or an
    // attribute read alone early on could be numbered apart from the matrix it belongs to.
    std::fill(std::begin(attributeNumbers_), std::end(attributeNumbers_), unusedAttribute);
    instructions_.reserve(count_);
    for (std::size_t k = 0; k < count_; ++k) {
        const Instruction in = decodeInstruction(tokenAt(bytes_, k));
        const VuldOpcodeInfo* info = opcodeInfo(in.opcode);
        if (!info || !info->implemented())
            throw Untranslatable{};
        forEachAttributeRead(in, *info, [&](std::uint32_t number, int rows) {
            // Four rows starting at attribute 2 join 2, 3 and 4 each to the next; the second bound
            // keeps the marks inside the array.
            for (std::uint32_t a = number; a + 1 < number + std::uint32_t(rows) && a + 1 < ProgramUsage::attributes; ++a)
                joinedToNext_[a] = true;
        });
        instructions_.push_back(in);
    }
    for (const Instruction& in : instructions_)
        forEachAttributeRead(in, *opcodeInfo(in.opcode), [&](std::uint32_t number, int) { noteAttribute(number); });
    // Picks up attributes that the usage marks but the direct reads above miss, such as one used
    // as an index register, so that declare finds a number for each attribute read.
    for (std::uint32_t a = 0; a < ProgramUsage::attributes; ++a)
        if (usage_.attributesRead[a])
            noteAttribute(a);
}

// Backwards over the program: a scratch temporary is live from a read back to the last write of all of it.
void Encoder::findBusyScratch()
{
    busyScratch_.assign(instructions_.size(), 0);
    std::uint32_t live = 0;
    for (std::size_t k = instructions_.size(); k-- > 0;) {
        const Instruction& in = instructions_[k];
        const std::uint32_t read = scratchRead(in, *opcodeInfo(in.opcode));
        const std::uint32_t written = scratchBit(in.destination.type, in.destination.number);
        // Covers values needed later as well as this instruction's own operands, so an expansion
        // can use a free register without spoiling either.
        busyScratch_[k] = live | read | written;
        // A partial write leaves the other components live, so only a full one ends the range.
        // Reads are added after this step because an instruction may read the register it
        // overwrites, which keeps the older value live before it.
        if (in.destination.mask == fullMask)
            live &= ~written;
        live |= read;
    }
}

// The n-th scratch temporary free around the instruction being translated.
TargetRegister Encoder::extraScratch(std::uint32_t n) const
{
    // Counts only free registers: with busy bits 0101, n = 0 gives scratch 1 and n = 1 gives
    // scratch 3. The answer stays the same throughout an instruction because busy_ does not change
    // during it.
    for (std::uint32_t number = 0; number < trackedScratch; ++number)
        if (!(busy_ >> number & 1) && n-- == 0)
            return scratch(number);
    throw Untranslatable{};
}

void Encoder::declare()
{
    // Vertex inputs are all declared as texture coordinates whose usage index equals the input
    // register, so the vertex declaration must supply attribute data under the numbers in
    // attributeNumbers.
    if (vertex()) {
        for (std::uint32_t a = 0; a < ProgramUsage::attributes; ++a)
            if (usage_.attributesRead[a])
                stream_.declare(std::uint32_t(D3DDECLUSAGE_TEXCOORD) | std::uint32_t(attributeNumbers_[a]) << 16,
                    {{tokens::kInput, attributeNumbers_[a]}});
        return;
    }
    for (std::uint32_t v = 0; v < ProgramUsage::varyings; ++v)
        if (usage_.varyingsUsed[v])
            stream_.declare(0, {{tokens::kAddrOrTexture, v}});
    for (std::uint32_t s = 0; s < ProgramUsage::samplers; ++s) {
        const SamplerOperand sampler = decodeSampler(usage_.samplerDeclarations[s]);
        if (sampler.type != samplerRegister)
            continue;
        if (sampler.dimension() > 2)
            throw Untranslatable{};
        // Dimensions 0, 1 and 2 become the target's texture types 2, 3 and 4 (2D, cube, volume) in
        // the bits from 27 up; dimension 0 gives 0x10000000.
        stream_.declare(std::uint32_t(2 + sampler.dimension()) << 27, {{tokens::kSampler, s}});
    }
}

void Encoder::defineConstants()
{
    // Sine and cosine use rows that no operand of the program names, so they force all rows in;
    // kill and comparisons force only row 0.
    const bool trigonometry = usage_.trigonometryUsed != 0;
    for (std::uint32_t n = 0; n < ProgramUsage::internalConstants; ++n) {
        const bool needed = usage_.internalConstantsRead[n] != 0 || trigonometry
            || (n == 0 && usage_.killOrCompareUsed != 0);
        if (needed)
            stream_.define({tokens::kConst, layout_.constantLimit + n}, internalConstantValues[n]);
    }
}

TargetRegister Encoder::scratch(std::uint32_t n) const
{
    const std::uint32_t number = firstScratch_ + n;
    // Every scratch register passes this check, both those the program names and those an
    // expansion borrows.
    if (number >= layout_.targetTemporaries)
        throw Untranslatable{};
    return {tokens::kTemp, number};
}

TargetRegister Encoder::map(std::uint8_t type, std::uint32_t number) const
{
    auto within = [](std::uint32_t n, std::uint32_t limit) {
        if (n >= limit)
            throw Untranslatable{};
        return n;
    };
    switch (type) {
    case attributeRegister:
        // Only vertex programs have attributes here, and one that scan left without a number has
        // no declared register to name.
        if (!vertex() || number >= ProgramUsage::attributes || attributeNumbers_[number] == unusedAttribute)
            throw Untranslatable{};
        return {tokens::kInput, attributeNumbers_[number]};
    // Stopping at constantLimit keeps the program's own constants out of the internal ones placed
    // right after them.
    case constantRegister: return {tokens::kConst, within(number, layout_.constantLimit)};
    case internalConstantRegister:
        return {tokens::kConst, layout_.constantLimit + within(number, ProgramUsage::internalConstants)};
    // The bound is the count in use and not the layout's limit, since the registers from there on
    // belong to the output and scratch.
    case temporaryRegister: return {tokens::kTemp, within(number, temporaries_)};
    case scratchRegister: return scratch(number);
    case outputRegister:
        // Only output 0 exists. A vertex program's goes to a temporary because the epilogue must
        // read it back, and the position register cannot be read.
        within(number, 1);
        return vertex() ? TargetRegister{tokens::kTemp, temporaries_} : TargetRegister{tokens::kColorOut, 0};
    case varyingRegister:
        // Both stages keep the varying's number, so output n of the vertex shader meets input n of
        // the pixel shader without a table.
        return {vertex() ? tokens::kTexCrdOut : tokens::kAddrOrTexture, within(number, ProgramUsage::varyings)};
    case addressRegister:
        // The target gives address and texture coordinate registers the same type code, so in a
        // pixel shader this operand would silently name a coordinate.
        if (!vertex())
            throw Untranslatable{};
        return {tokens::kAddrOrTexture, within(number, 1)};
    case samplerRegister: return {tokens::kSampler, within(number, ProgramUsage::samplers)};
    default: throw Untranslatable{};
    }
}

// An operand; `row` selects a register after it (matrix rows). Indexed constants must index through a0 with an
// offset the target can hold as the register number.
TargetSource Encoder::source(const SourceOperand& operand, int row) const
{
    if (!operand.isIndirect())
        return {map(operand.type, operand.number + std::uint32_t(row)), operand.swizzle};
    // The row is folded into the fixed offset: offset 5 and row 2 give c[a0 + 7]. A negative sum
    // has no register number, so it is refused.
    const int base = operand.offset + row;
    if (operand.type != constantRegister || operand.indexType != addressRegister || operand.number != 0 || base < 0)
        throw Untranslatable{};
    TargetSource indexed{map(constantRegister, std::uint32_t(base)), operand.swizzle};
    indexed.relative = true;
    indexed.addressComponent = std::uint8_t(operand.indexSelect & 3);
    return indexed;
}

void Encoder::simple(std::uint32_t opcode, const Instruction& in, bool saturate)
{
    TargetDestination target = destination(in.destination);
    target.saturate = saturate;
    // The target's m3x3 and m4x4 take the first row's register and read the following ones
    // themselves, which is why row 0 is enough here and why joined attributes must be consecutive.
    if (opcodeInfo(in.opcode)->sourceCount() == 1)
        stream_.operation(opcode, target, {source(in.source[0])});
    else
        stream_.operation(opcode, target, {source(in.source[0]), source(in.source[1])});
}

// m34: three rows of four columns, one dp4 per row.
void Encoder::matrixRows(const Instruction& in)
{
    // Mask 0x5 yields two dp4, row 0 into x and row 2 into z. The destination must differ from
    // both sources, since later rows read them after earlier components are written.
    const TargetDestination target = destination(in.destination);
    for (int row = 0; row < 3; ++row)
        if (target.mask & (1u << row))
            stream_.operation(tokens::kDp4, {target.reg, std::uint8_t(1u << row), false},
                {source(in.source[0]), source(in.source[1], row)});
}

// The angle reduced to [-pi, pi) in one scratch register, then one sincos per written component into the next.
void Encoder::sineCosine(const Instruction& in)
{
    const bool sine = in.opcode == opSin;
    const TargetDestination target = destination(in.destination);
    // Two free registers are taken so that the destination is written only after the source angle
    // has been read; the two may therefore be the same register.
    const TargetRegister reduced = extraScratch(0);
    const TargetRegister result = extraScratch(1);
    const TargetDestination reducedOut{reduced, target.mask, false};
    // Computes frac(angle / 2 pi + 0.5) * 2 pi - pi over three instructions. For 3 pi / 2 that is
    // 0.75 + 0.5 = 1.25, fraction 0.25, then pi / 2 - pi = -pi / 2, which has the same sine and
    // cosine.
    stream_.operation(tokens::kMad, reducedOut,
        {source(in.source[0]), internal(3, swizzleXxxx), internal(3, swizzleYyyy)});
    stream_.operation(tokens::kFrc, reducedOut, {{reduced}});
    stream_.operation(tokens::kMad, reducedOut, {{reduced}, internal(3, swizzleZzzz), internal(3, swizzleWwww)});
    for (int k = 0; k < 4; ++k) {
        if (!(target.mask & (1u << k)))
            continue;
        // sincos takes one scalar and leaves the cosine in x and the sine in y whatever component
        // is wanted, so a mov has to carry the result to component k.
        stream_.operation(tokens::kSinCos, {result, std::uint8_t(sine ? 0x2 : 0x1), false},
            {{reduced, replicate(k)}, internal(1, 0xE4), internal(2, 0xE4)});
        stream_.operation(tokens::kMov, {target.reg, std::uint8_t(1u << k), false},
            {{result, sine ? swizzleYyyy : swizzleXxxx}});
    }
}

// texkill of the scratch temporary that legalisation filled with the value in every component.
void Encoder::kill(const Instruction& in)
{
    const SourceOperand& operand = in.source[0];
    // texkill tests a whole register and takes no swizzle, so an operand that legalisation has not
    // copied to scratch is refused.
    if (operand.isIndirect() || operand.type != scratchRegister)
        throw Untranslatable{};
    stream_.kill({map(operand.type, operand.number), fullMask, false});
}

void Encoder::texture(const Instruction& in)
{
    const SamplerOperand sampler = in.sampler();
    stream_.operation(tokens::kTex, destination(in.destination),
        {source(in.source[0]), {map(samplerRegister, sampler.number)}});
}

// Not strict: setp into p0, then 0 where it is clear and 1 where it is set.
void Encoder::compare(const Instruction& in)
{
    // Strict vertex programs get here only with seq or sne, as translate handles sge and slt
    // directly; they have neither predicates nor cmp, so they are refused.
    if (layout_.strict) {
        if (vertex())
            throw Untranslatable{};
        return compareWithoutPredicate(in);
    }
    const TargetDestination target = destination(in.destination);
    // Both sources are read before the target is touched, so it may be one of them. The two
    // opposite predicates then write each masked component exactly once.
    stream_.operation(tokens::kSetp, {{tokens::kPredicate, 0}, target.mask, false},
        {source(in.source[0]), source(in.source[1])}, comparisonOf(in.opcode));
    stream_.operation(tokens::kMov, target, {internal(0, swizzleXxxx)}, 0, Predicate::notP0);
    stream_.operation(tokens::kMov, target, {internal(0, swizzleYyyy)}, 0, Predicate::p0);
}

// Shader model 2.0 pixel shaders: the sign of the difference, chosen by cmp (both ways for seq and sne).
void Encoder::compareWithoutPredicate(const Instruction& in)
{
    const TargetDestination target = destination(in.destination);
    const TargetRegister difference = extraScratch(0);
    const TargetDestination differenceOut{difference, target.mask, false};
    const TargetSource zero = internal(0, swizzleXxxx);
    const TargetSource one = internal(0, swizzleYyyy);
    // cmp picks its second operand where the first is at least 0 and its third elsewhere, so a - b
    // >= 0 answers sge with 1 and slt with 0.
    stream_.operation(tokens::kAdd, differenceOut, {source(in.source[0]), negated(source(in.source[1]))});
    switch (in.opcode) {
    case opSge: stream_.operation(tokens::kCmp, target, {{difference}, one, zero}); return;
    case opSlt: stream_.operation(tokens::kCmp, target, {{difference}, zero, one}); return;
    default: break;
    }
    const bool equal = in.opcode == opSeq;
    const TargetRegister reverse = extraScratch(1);
    // Each direction gives 1 or 0, and seq multiplies them while sne adds them. For sne with a = 3
    // and b = 1, the difference 2 gives 0 and its negation gives 1, sum 1; equal values give 0 +
    // 0.
    const TargetSource whenNotBelow = equal ? one : zero;
    const TargetSource whenBelow = equal ? zero : one;
    // The negated test must come first, because the next instruction overwrites the difference
    // with its own result.
    stream_.operation(tokens::kCmp, {reverse, target.mask, false}, {negated({difference}), whenNotBelow, whenBelow});
    stream_.operation(tokens::kCmp, differenceOut, {{difference}, whenNotBelow, whenBelow});
    stream_.operation(equal ? tokens::kMul : tokens::kAdd, target, {{difference}, {reverse}});
}

void Encoder::translate(const Instruction& in)
{
    if (const std::uint32_t opcode = directOpcode(in.opcode)) {
        // Shader model 2 loads the address register with mova, which rounds to the nearest
        // integer; a plain mov cannot write it.
        const bool loadsAddress = in.opcode == opMov && in.destination.type == addressRegister;
        return simple(loadsAddress ? tokens::kMova : opcode, in);
    }
    switch (in.opcode) {
    case opSub:
        return stream_.operation(tokens::kAdd, destination(in.destination),
            {source(in.source[0]), negated(source(in.source[1]))});
    case opNeg: return stream_.operation(tokens::kMov, destination(in.destination), {negated(source(in.source[0]))});
    case opSat: return simple(tokens::kMov, in, true);
    case opM34: return matrixRows(in);
    case opSin:
    case opCos: return sineCosine(in);
    case opKil: return kill(in);
    case opTex: return texture(in);
    case opSge:
    case opSlt:
        // Vertex shaders have sge and slt as instructions; pixel shaders do not and take the
        // comparison path.
        if (vertex())
            return simple(in.opcode == opSge ? tokens::kSge : tokens::kSlt, in);
        return compare(in);
    case opSeq:
    case opSne: return compare(in);
    default: throw Untranslatable{};
    }
}

// The output lands in its temporary; the position is that plus w times the render stage's offset.
void Encoder::epilogue()
{
    const TargetRegister position{tokens::kTemp, temporaries_};
    // Scaling by w makes the shift constant after the perspective divide: x = 1, w = 2 and an
    // offset of 0.5 give x = 2, so x / w moves from 0.5 to 1.
    stream_.operation(tokens::kMad, {{tokens::kRastOut, tokens::kPositionOut}},
        {{position, swizzleWwww}, {{tokens::kConst, layout_.constantLimit + positionOffsetConstant}}, {position}});
}

void Encoder::encode(EncodedProgram& encoded)
{
    // The order matters: the scratch search needs the decoded instructions, declare needs the
    // attribute numbers, and declarations and constants must precede the code in the stream.
    scan();
    findBusyScratch();
    declare();
    defineConstants();
    for (std::size_t k = 0; k < instructions_.size(); ++k) {
        // extraScratch reads this mask, so it must be set before each translation.
        busy_ = busyScratch_[k];
        translate(instructions_[k]);
    }
    if (vertex())
        epilogue();
    // The result is first touched here, so a program refused in an earlier step leaves it as it
    // was.
    encoded.tokens = stream_.finish();
    std::memcpy(encoded.attributeNumbers, attributeNumbers_, sizeof attributeNumbers_);
}

}

bool EncodeProgramD3D9(const std::uint8_t* bytes, std::size_t length, const ProgramUsage& usage,
    const EncodingLayout& layout, EncodedProgram& encoded)
{
    // The length is tested before the type byte at offset 6 is read, and a program of the other
    // stage is refused because the layout's limits would not fit it.
    if (!bytes || length < minimumProgramSize || bytes[6] != layout.programType)
        return false;
    try {
        Encoder(bytes, length, usage, layout).encode(encoded);
    } catch (const Untranslatable&) {
        return false;
    }
    return true;
}

}
