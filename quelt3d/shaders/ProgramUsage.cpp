// Register-usage analysis of Vuld programs and the linkage check between a vertex and a fragment program.
#include "quelt3d/shaders/ProgramUsage.h"

#include "quelt3d/shaders/Validator.h"
#include "quelt3d/shaders/VuldFormat.h"
#include "quelt3d/shaders/VuldOpcodes.h"

#include <cstring>

namespace quelt3d::shaders {

namespace {

using namespace vuldErrors;

// Records which registers and features a Vuld program uses, and checks that a vertex and a
// fragment program fit together. AnalyzeProgram walks the tokens, marks component masks through
// mark, and then derives the varying count and constant ranges from those masks. CheckLinkage
// compares two finished records and reports a mismatch by throwing an int code.
// ValidateProgramPair lets that code through to its caller, while ValidateLinkage catches it and
// returns it in a VuldError.
[[noreturn]] void fail(int code) { throw code; }

// Masks accumulate over the whole program: a use of x and later of y and w gives 0x1 | 0xA = 0xB.
template <std::size_t N>
void markIn(std::uint8_t (&masks)[N], std::uint32_t number, std::uint8_t mask)
{
    if (number < N)
        masks[number] |= mask;
}

// Marks components of a register that the program reads or writes; registers the record has no
// room for are not recorded.
void mark(ProgramUsage& usage, std::uint8_t type, std::uint32_t number, std::uint8_t mask)
{
    switch (type) {
    case attributeRegister: markIn(usage.attributesRead, number, mask); break;
    case constantRegister: markIn(usage.constantsRead, number, mask); break;
    case temporaryRegister: markIn(usage.temporariesUsed, number, mask); break;
    case varyingRegister: markIn(usage.varyingsUsed, number, mask); break;
    case internalConstantRegister: markIn(usage.internalConstantsRead, number, mask); break;
    case scratchRegister: markIn(usage.scratchTemporariesUsed, number, mask); break;
    case addressRegister:
        if (number == 0)
            usage.addressRegister |= mask;
        break;
    default: break;
    }
}

void markSource(ProgramUsage& usage, const SourceOperand& source, std::uint8_t flags)
{
    if (source.isIndirect()) {
        // In an indirect operand the number names the index register, of which one component is
        // read; select 2 marks 0x4. The register finally reached is unknown here, so
        // AnalyzeProgram makes up for it through indirectUsed.
        mark(usage, source.indexType, source.number, std::uint8_t(1u << (source.indexSelect & 3)));
        usage.indirectUsed = 1;
        return;
    }
    // A matrix operand marks one register per row, each with the components its swizzle reads;
    // four rows from c8 mark c8 to c11.
    const int rows = VuldOpcodeInfo::rows(flags);
    for (int row = 0; row < rows; ++row)
        mark(usage, source.type, std::uint32_t(source.number) + std::uint32_t(row), swizzleReads(source.swizzle));
}

void markDestination(ProgramUsage& usage, const DestinationOperand& destination)
{
    // Output writes are kept apart because linkage later demands that all four components be
    // covered, possibly by several partial writes.
    if (destination.type == outputRegister) {
        if (destination.number == 0)
            usage.outputWritten |= destination.mask & fullMask;
        return;
    }
    if (destination.type == temporaryRegister || destination.type == varyingRegister
        || isInternalType(destination.type))
        mark(usage, destination.type, destination.number, destination.mask & fullMask);
}

void noteInstruction(ProgramUsage& usage, const std::uint8_t* token)
{
    const Instruction instruction = decodeInstruction(token);
    const VuldOpcodeInfo* info = opcodeInfo(instruction.opcode);
    // An unknown opcode adds nothing and does not stop the analysis.
    if (!info)
        return;
    for (int s = 0; s < 2; ++s) {
        const std::uint8_t flags = info->source[s];
        if (flags != sourceFlags::unused && instruction.source[s].type != samplerRegister)
            markSource(usage, instruction.source[s], flags);
    }
    if (!(info->flags & opcodeFlags::noDestination))
        markDestination(usage, instruction.destination);
    switch (instruction.opcode) {
    case opSin:
    case opCos:
        usage.trigonometryUsed = 1;
        break;
    case opKil:
        ++usage.killCount;
        // Makes the encoder define the internal constant row with 0 and 1; comparisons set it
        // below for the same reason.
        usage.killOrCompareUsed = 1;
        break;
    case opTex:
    case opTed: {
        ++usage.textureReads;
        const std::uint16_t sampler = readU16(token + 16);
        // The raw operand is kept because the encoder and the program declarations decode it
        // later. If several reads use the same sampler, the last one's operand stays.
        if (sampler < ProgramUsage::samplers)
            std::memcpy(usage.samplerDeclarations[sampler], token + 16, 8);
        break;
    }
    default:
        if (info->has(opcodeFlags::setOnCompare))
            usage.killOrCompareUsed = 1;
    }
}

void recordConstantRanges(ProgramUsage& usage)
{
    // Fragment programs are scanned only over their first 28 constants.
    const int scanned = usage.programType == fragmentProgram ? 28 : ProgramUsage::constants;
    for (int r = 0; r < scanned;) {
        if (!usage.constantsRead[r]) {
            ++r;
            continue;
        }
        // Collects a run of neighbouring constants: reads of c0 to c3 and c6 give the ranges {0,
        // 4} and {6, 1}.
        const int first = r;
        while (r < scanned && usage.constantsRead[r])
            ++r;
        if (usage.constantRangeCount < ProgramUsage::constantRangeSlots) {
            usage.constantRanges[usage.constantRangeCount++] = {std::uint16_t(first), std::uint16_t(r - first)};
        } else {
            // With no slot left, the last range is stretched over the gap to take in the new run:
            // {10, 2} followed by a run of 20 to 22 becomes {10, 13}.
            ProgramUsage::ConstantRange& last = usage.constantRanges[ProgramUsage::constantRangeSlots - 1];
            last.count = std::uint16_t(r - last.first);
        }
    }
}

}

void AnalyzeProgram(const std::uint8_t* bytes, std::size_t length, ProgramUsage& usage)
{
    // Cleared before the length test, so a null or too short program yields an empty record and
    // not stale data.
    std::memset(&usage, 0, sizeof usage);
    if (!bytes || length < headerSize)
        return;
    usage.programType = bytes[6];
    usage.version = readU32(bytes + 1);
    const std::size_t count = tokenCount(length);
    usage.instructionCount = std::uint32_t(count);
    for (std::size_t k = 0; k < count; ++k)
        noteInstruction(usage, tokenAt(bytes, k));
    // An index may reach any constant, so all count as fully read. This has to precede
    // recordConstantRanges, which then finds one unbroken range.
    if (usage.indirectUsed)
        std::memset(usage.constantsRead, fullMask, sizeof usage.constantsRead);
    for (std::uint8_t mask : usage.varyingsUsed)
        usage.varyingCount += mask != 0;
    recordConstantRanges(usage);
}

bool CheckLinkage(const ProgramUsage& fragment, const ProgramUsage& vertex, ValidationRecord& record)
{
    // A linkage error belongs to no single instruction. The checks below stop at the first
    // failure, so their order decides which code is reported.
    record.instruction = 0;
    if (fragment.programType != fragmentProgram)
        fail(fragmentNotFragment);
    if (vertex.programType != vertexProgram)
        fail(vertexNotVertex);
    for (int v = 0; v < ProgramUsage::varyings; ++v) {
        const std::uint8_t written = vertex.varyingsUsed[v];
        // Every component the fragment program uses must be written: use of xy (0x3) against a
        // write of x (0x1) leaves 0x2 and fails.
        if (fragment.varyingsUsed[v] & ~written)
            fail(varyingNotWritten);
        // A varying the vertex program touches must be complete even if the fragment program never
        // uses it; one left out altogether is fine.
        if (written != 0 && written != fullMask)
            fail(partialVaryingWrite);
    }
    if (fragment.outputWritten != fullMask)
        fail(fragmentOutputPartial);
    if (vertex.outputWritten != fullMask)
        fail(vertexOutputPartial);
    if (fragment.version != vertex.version)
        fail(versionsDiffer);
    return true;
}

bool ValidateProgramPair(ProgramUsage& vertexUsage, ProgramUsage& fragmentUsage, const std::uint8_t* fragment,
    std::size_t fragmentLength, const std::uint8_t* vertex, std::size_t vertexLength, std::uint32_t highest,
    ValidationRecord& record)
{
    ValidateProgram(fragment, fragmentLength, false, highest, record);
    ValidateProgram(vertex, vertexLength, false, highest, record);
    AnalyzeProgram(fragment, fragmentLength, fragmentUsage);
    AnalyzeProgram(vertex, vertexLength, vertexUsage);
    // The fragment record comes first here, the reverse of this function's own parameter order;
    // both have the same type, so the compiler would not notice a swap.
    return CheckLinkage(fragmentUsage, vertexUsage, record);
}

VuldError ValidateLinkage(const std::uint8_t* vertex, std::size_t vertexLength, const std::uint8_t* fragment,
    std::size_t fragmentLength)
{
    ProgramUsage vertexUsage;
    ProgramUsage fragmentUsage;
    AnalyzeProgram(vertex, vertexLength, vertexUsage);
    AnalyzeProgram(fragment, fragmentLength, fragmentUsage);
    VuldError result;
    result.shaderType = linkageShaderType;
    ValidationRecord record;
    try {
        CheckLinkage(fragmentUsage, vertexUsage, record);
    } catch (int code) {
        // Only linkage is judged here, without validating either program; if nothing is thrown,
        // the code keeps its initial value.
        result.code = code;
    }
    return result;
}

}
