// The validator's rules and their order, register-usage analysis and the linkage check.
#include "quelt3d/shaders/ProgramDeclarations.h"
#include "quelt3d/shaders/ProgramUsage.h"
#include "quelt3d/shaders/VuldFormat.h"
#include "quelt3d/shaders/VuldOpcodes.h"
#include "quelt3d/shaders/tests/TestPrograms.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace quelt3d::shaders;
using namespace quelt3d::shaders::testing;

using Patch = std::function<void(std::vector<std::uint8_t>&)>;

// A row's text is assembled as a program of its type, patched and validated. The expected outcome
// is {0, 0} for a pass; otherwise it is the thrown code and the instruction it was recorded at,
// counted from 1. Rows that break the seven-byte header expect instruction 0.
struct ValidationCase {
    const char* name;
    std::uint8_t type;
    const char* text;
    // Null turns into an empty std::function, and calling one of those throws
    // std::bad_function_call, so the loop must test it first.
    Patch patch;
    Outcome expected;
};

// The offset and value are captured by copy because the patch runs long after set() has returned.
// The access goes through at(), so an offset beyond the program throws instead of writing past it.
Patch set(std::size_t offset, std::uint8_t value)
{
    return [=](std::vector<std::uint8_t>& b) { b.at(offset) = value; };
}

// Cuts the program short or lengthens it with 0x77 bytes. The filler is not zero on purpose of
// effect: read as an opcode it would be 0x77777777, far above the refused 46, so a row that passes
// with it shows that the tail was not decoded.
Patch resize(std::size_t size)
{
    return [=](std::vector<std::uint8_t>& b) { b.resize(size, 0x77); };
}

// Runs a before b, and the order matters when one of them resizes: an offset given to b has to
// exist in the bytes that a leaves behind.
Patch both(Patch a, Patch b)
{
    return [=](std::vector<std::uint8_t>& bytes) { a(bytes), b(bytes); };
}

constexpr std::uint8_t V = vertexProgram, F = fragmentProgram;
// The smallest program the rows patch: 7 header bytes and one instruction of 24, 31 bytes in all.
// Cutting it to 30 leaves no whole instruction, while 23 bytes more still do not make a second
// one.
const char* const vertexOk = "mov op, va0";

TEST(ValidateProgram, AppliesItsRulesInOrder)
{
    // Several header rows break two rules at once, and the expected code tells which is checked
    // first: length (3615), magic (3616), version (3617), type marker (3618), then program type
    // (3619). Keep both faults in such a row, or it no longer tests the order. The version fills
    // bytes 1 to 4, low byte first, so setting byte 4 to 1 also makes it too high. In an
    // instruction, bytes 4 to 7 are the destination's number, mask and type, 8 to 15 the first
    // source, and 16 to 23 the second source or sampler.
    const ValidationCase cases[] = {
        {"31 bytes pass", V, vertexOk, nullptr, {0, 0}},
        {"30 bytes", V, vertexOk, resize(30), {3615, 0}},
        {"trailing bytes ignored", V, vertexOk, resize(31 + 23), {0, 0}},
        {"short before magic", V, vertexOk, both(resize(30), set(0, 0)), {3615, 0}},
        {"magic", V, vertexOk, both(set(0, 0xA1), set(1, 2)), {3616, 0}},
        {"version 2", V, vertexOk, both(set(1, 2), set(5, 0)), {3617, 0}},
        {"version high byte", V, vertexOk, set(4, 1), {3617, 0}},
        {"type marker", V, vertexOk, both(set(5, 0xA0), set(6, 7)), {3618, 0}},
        {"program type", V, vertexOk, set(6, 2), {3619, 0}},
        {"version 0 has 7 temporaries", V, "mov vt7, va0\nmov op, vt7", set(1, 0), {3661, 1}},
        {"version 1 has 8", V, "mov vt7, va0\nmov op, vt7", nullptr, {0, 0}},
        {"opcode 46", V, vertexOk, set(at(0, 0), 46), {3620, 1}},
        {"opcode far out", V, vertexOk, set(at(0, 3), 1), {3620, 1}},
        {"ddx", V, "ddx va0.xyzw", nullptr, {3621, 1}},
        {"reserved row", V, "mov vt0, va0\n___      ", nullptr, {3621, 2}},
        {"tex in a vertex program", V, "tex vt0, va0, vs0 <2d>", nullptr, {3622, 1}},
        {"rcp of a constant", V, "rcp vt0, vc0", nullptr, {3625, 1}},
        {"mov of a constant", V, "mov vt0, vc0\nmov op, vt0", nullptr, {0, 0}},
        {"two constants", V, "add vt0, vc0, vc1", nullptr, {3625, 1}},
        {"two indirect constants", V, "add vt0, vc[va0.x], vc[va1.y]", nullptr, {3625, 1}},
        {"unwritten component", V, "mov vt0.x, va0\nmov op, vt0.y", nullptr, {3648, 2}},
        {"written component", V, "mov vt0.x, va0\nmov op, vt0.x", nullptr, {0, 0}},
        {"unwritten temporary", V, "mov op, vt1", nullptr, {3647, 1}},
        {"nrm masked xy", V, "nrm vt0.xy, va0", nullptr, {3628, 1}},
        {"swizzled matrix", V, "m44 vt0, va0, vc0.yxzw", nullptr, {3689, 1}},
        {"matrix rows beyond the constants", V, "m44 op, va0, vc126", nullptr, {3659, 1}},
        {"matrix rows within", V, "m44 op, va0, vc124", nullptr, {0, 0}},
        {"m33 rows", V, "m33 vt0.xyz, va0, va6", nullptr, {3658, 1}},
        {"partial output colour", F, "mov oc.xyz, v0", nullptr, {3701, 1}},
        {"output colour twice", F, "mov oc, v0\nmov oc, v1", nullptr, {3744, 2}},
        {"samplers differ", F,
            "tex ft0, v0, fs0 <2d, linear>\ntex ft1, v0, fs0 <2d, nearest>\nmov oc, ft1", nullptr, {3696, 2}},
        {"samplers differ in special flags only", F,
            "tex ft0, v0, fs0 <2d, linear>\ntex ft1, v0, fs0 <2d, linear, ignoresampler>\nmov oc, ft1", nullptr, {0, 0}},
        {"centroid", F, "tex ft0, v0, fs0 <2d, centroid>", nullptr, {3668, 1}},
        {"repeating cube", F, "tex ft0, v0, fs0 <cube, repeat>", nullptr, {3662, 1}},
        {"3d sampler", F, "tex ft0, v0, fs0 <3d>", nullptr, {3664, 1}},
        {"filter 2", F, "tex ft0, v0, fs0 <2d>", set(at(0, 23), 0x20), {3665, 1}},
        {"mipmap 3", F, "tex ft0, v0, fs0 <2d>", set(at(0, 23), 0x03), {3666, 1}},
        {"wrapping 2", F, "tex ft0, v0, fs0 <2d>", set(at(0, 22), 0x20), {3667, 1}},
        {"no sampler for tex", F, "tex ft0, v0, fc0 <2d>", nullptr, {3693, 1}},
        {"sampler as first source", F, "mov ft0, fs0", nullptr, {3638, 1}},
        {"sampler in a vertex program", V, "mov vt0, vs0", nullptr, {3637, 1}},
        {"sampler out of bounds", V, "mov vt0, vs8", nullptr, {3656, 1}},
        {"unused operand not zero", V, vertexOk, set(at(0, 16), 1), {3636, 1}},
        {"reserved indirect bits", V, vertexOk, set(at(0, 15), 0x01), {3654, 1}},
        {"component select above 3", V, vertexOk, set(at(0, 14), 4), {3654, 1}},
        {"register type 16", V, vertexOk, set(at(0, 12), 16), {3654, 1}},
        {"indirect in a fragment program", F, "mov oc, fc[v0.x]", nullptr, {3639, 1}},
        {"indirect into attributes", V, "mov op, vc[va0.x]", set(at(0, 12), 0), {3640, 1}},
        {"indirect index unwritten", V, "mov op, vc[vt0.x]", nullptr, {3647, 1}},
        {"indirect index component unwritten", V, "mov vt0.x, va0\nmov op, vc[vt0.y]", nullptr, {3648, 2}},
        {"indirect through a varying", V, "mov op, vc[va0.x]", set(at(0, 13), varyingRegister), {3642, 1}},
        {"indirect index bounded", V, "mov op, vc[va8.x]", nullptr, {3658, 1}},
        {"direct with an offset", V, vertexOk, set(at(0, 10), 1), {3643, 1}},
        {"kil swizzle not scalar", F, "mov ft0, v0\nkil ft0.xyzw", nullptr, {3703, 2}},
        {"attribute in a fragment program", F, "mov oc, fa0", nullptr, {3645, 1}},
        {"output read", V, "mov op, va0", set(at(0, 12), outputRegister), {3646, 1}},
        {"varying read in a vertex program", V, "mov op, v0", nullptr, {3644, 1}},
        {"attribute written", V, "mov va0, va1", nullptr, {3651, 1}},
        {"constant written", V, "mov vc0, va1", nullptr, {3652, 1}},
        {"sampler written", F, "mov fs0, v0", nullptr, {3649, 1}},
        {"varying written in a fragment program", F, "mov v0, v1", nullptr, {3650, 1}},
        {"zero write mask", V, vertexOk, set(at(0, 6), 0), {3653, 1}},
        {"mask high nibble", V, vertexOk, set(at(0, 6), 0x1F), {3654, 1}},
        {"vertex output 1", V, vertexOk, set(at(0, 4), 1), {3660, 1}},
        {"varying out of bounds", V, "mov v8, va0", nullptr, {3657, 1}},
        {"kil destination not zero", F, "kil v0.xxxx", set(at(0, 6), 1), {3627, 1}},
        {"internal register outside internal mode", V, vertexOk, set(at(0, 7), scratchRegister), {3654, 1}},
    };
    for (const ValidationCase& c : cases) {
        // Many rows hold text that breaks a rule. That works because assembled() throws only when
        // the assembler returns no bytes, and ignores a validation error that comes along with
        // them.
        std::vector<std::uint8_t> bytes = assembled(c.text, c.type);
        if (c.patch)
            c.patch(bytes);
        // EXPECT rather than ASSERT, so one failing row does not hide the rest; the name tells
        // which row it was.
        EXPECT_EQ(validation(bytes), c.expected) << c.name;
    }
}

// Each program here is refused by default and accepted once internal is true, so every step checks
// both sides of the switch.
TEST(ValidateProgram, InternalModeAdmitsRewrittenPrograms)
{
    std::vector<std::uint8_t> scratch = assembled("mov vt0, va0\nmov op, vt0", V);
    // Byte 7 is the destination's register type and byte 12 the first source's. Both have to
    // change together: the second instruction must read the register that the first one wrote, or
    // it would read something unwritten.
    scratch[at(0, 7)] = scratchRegister;
    scratch[at(1, 12)] = scratchRegister;
    EXPECT_EQ(validation(scratch), (Outcome{3654, 1}));
    EXPECT_EQ(validation(scratch, true), (Outcome{0, 0}));

    std::string text;
    // One instruction more than the 200 that pass before the error: the outcome names instruction
    // 201 as the first one too many. Internal mode accepts the same 201.
    for (int i = 0; i < 201; ++i)
        text += "mov op, va0\n";
    EXPECT_EQ(validation(assembled(text, V)), (Outcome{3629, 201}));
    EXPECT_EQ(validation(assembled(text, V), true), (Outcome{0, 0}));

    std::vector<std::uint8_t> legalisedSampler = assembled("tex ft0, v0, fs0 <2d>\nmov oc, ft0", F);
    // Byte 22 is byte 6 of the sampler operand. Its high nibble holds the wrapping, so the flag is
    // or-ed in to keep the bits the assembler put there.
    legalisedSampler[at(0, 22)] |= 0x08;
    EXPECT_EQ(validation(legalisedSampler), (Outcome{3668, 1}));
    EXPECT_EQ(validation(legalisedSampler, true), (Outcome{0, 0}));
}

// The bytes say version 1 in both calls, and that version has room for vt7. With a highest version
// of 0 the same program is held to seven temporaries, so the limits depend on the argument as well
// as on the header.
TEST(ValidateProgram, HighestVersionPicksTheLimitsRow)
{
    const std::vector<std::uint8_t> bytes = assembled("mov vt7, va0\nmov op, vt7", V);
    EXPECT_EQ(validation(bytes, false, 0), (Outcome{3661, 1}));
    EXPECT_EQ(validation(bytes, false, 1), (Outcome{0, 0}));
}

TEST(AnalyzeProgram, RecordsRegistersFlagsAndSamplers)
{
    // Five instructions chosen so that each expectation below has its own source. Component masks
    // use bit 0 for x up to bit 3 for w: fc3.zzzz reads only z and gives 0x4, and v1.xy gives 0x3.
    const std::vector<std::uint8_t> fragment = assembled(
        "tex ft0, v1.xy, fs2 <2d, linear>\nsin ft1.x, ft0.y\nkil ft1.xxxx\nsge ft2, ft0, fc3.zzzz\nmov oc, ft2", F);
    ProgramUsage usage;
    AnalyzeProgram(fragment.data(), fragment.size(), usage);
    EXPECT_EQ(usage.programType, fragmentProgram);
    EXPECT_EQ(usage.version, 1u);
    EXPECT_EQ(usage.instructionCount, 5u);
    EXPECT_EQ(usage.varyingsUsed[1], 0x3);
    // Counts the varyings in use, not the highest number plus one: v1 alone gives 1.
    EXPECT_EQ(usage.varyingCount, 1u);
    EXPECT_EQ(usage.temporariesUsed[0], 0xF);
    EXPECT_EQ(usage.temporariesUsed[1], 0x1);
    EXPECT_EQ(usage.constantsRead[3], 0x4);
    EXPECT_EQ(usage.outputWritten, 0xF);
    EXPECT_EQ(usage.trigonometryUsed, 1);
    // A flag and not a count: it is 1 although the program has both a kil and an sge. The kil
    // instructions are counted separately in killCount.
    EXPECT_EQ(usage.killOrCompareUsed, 1);
    EXPECT_EQ(usage.killCount, 1u);
    EXPECT_EQ(usage.textureReads, 1u);
    EXPECT_EQ(usage.samplerDeclarations[2][4], samplerRegister);
    // Byte 7 of the operand has the filter in its high nibble and the mipmap mode in its low one,
    // so linear without mipmaps reads 0x10.
    EXPECT_EQ(usage.samplerDeclarations[2][7], 0x10);
    // A sampler the program does not use keeps a zero type byte, which is how its slot is told
    // from a declared one.
    EXPECT_EQ(usage.samplerDeclarations[0][4], 0);
}

TEST(AnalyzeProgram, ConstantRangesKeepEightRunsAndExtendTheLast)
{
    std::string text;
    for (int c = 0; c < 20; c += 2)  // ten runs: c0, c2, ..., c18
        text += "add vt0, va0, vc" + std::to_string(c) + "\n";
    text += "m44 op, va0, vc40\n";  // matrix rows mark c40..c43: an eleventh run
    ProgramUsage usage;
    const std::vector<std::uint8_t> bytes = assembled(text, V);
    AnalyzeProgram(bytes.data(), bytes.size(), usage);
    // ASSERT, because the checks that follow index the ranges up to 7.
    ASSERT_EQ(usage.constantRangeCount, 8u);
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(usage.constantRanges[r].first, 2 * r);
        EXPECT_EQ(usage.constantRanges[r].count, 1);
    }
    // The eighth range starts at c14. With no ninth to open, it grows over c16, c18 and c40 to
    // c43, and so takes in the unread constants between them: 44 - 14 = 30. Nothing that is read
    // falls outside the ranges, at the price of covering too much.
    EXPECT_EQ(usage.constantRanges[7].first, 14);
    EXPECT_EQ(usage.constantRanges[7].count, 44 - 14);

    // The index is known only at run time, so the range becomes all 128 constants and the offset
    // of 2 does not narrow it. The component that holds the index counts as an attribute read: w
    // of va3 is bit 3, 0x8. The record is used again here, so a count of 1 also shows that the
    // eight earlier ranges are gone.
    const std::vector<std::uint8_t> indirect = assembled("mov op, vc[va3.w+2]", V);
    AnalyzeProgram(indirect.data(), indirect.size(), usage);
    EXPECT_EQ(usage.indirectUsed, 1);
    EXPECT_EQ(usage.attributesRead[3], 0x8);
    ASSERT_EQ(usage.constantRangeCount, 1u);
    EXPECT_EQ(usage.constantRanges[0].first, 0);
    EXPECT_EQ(usage.constantRanges[0].count, 128);

    std::vector<std::uint8_t> fragment = assembled("mov ft0, fc27\nadd oc, ft0, fc27", F);
    fragment[at(0, 8)] = 100;  // beyond the 28 scanned constants of a fragment program
    AnalyzeProgram(fragment.data(), fragment.size(), usage);
    // The read of constant 100 is marked in constantsRead but opens no range; the one range comes
    // from fc27 in the second instruction.
    EXPECT_EQ(usage.constantsRead[100], 0xF);
    ASSERT_EQ(usage.constantRangeCount, 1u);
    EXPECT_EQ(usage.constantRanges[0].first, 27);
}

TEST(AnalyzeProgram, ToleratesHostileBytes)
{
    ProgramUsage usage;
    // No bytes at all still give a filled record, with zero instructions.
    AnalyzeProgram(nullptr, 0, usage);
    EXPECT_EQ(usage.instructionCount, 0u);
    std::vector<std::uint8_t> bytes = assembled("mov vt0, va0\nmov op, vc[va0.x]\ntex ft0, v0, fs0 <2d>", V);
    bytes[at(0, 4)] = 0xFF, bytes[at(0, 5)] = 0xFF;  // temporary 65535
    // In an indirect operand, bytes 8 and 9 number the index register and byte 13 gives its type.
    bytes[at(1, 8)] = 0xFF, bytes[at(1, 13)] = scratchRegister;  // index register out of the record
    bytes[at(2, 16)] = 9;  // sampler 9
    bytes[at(2, 0)] = 200;  // no such opcode: skipped
    AnalyzeProgram(bytes.data(), bytes.size(), usage);
    // The instruction with the unknown opcode still counts, since the total is of instructions
    // present and not of those understood.
    EXPECT_EQ(usage.instructionCount, 3u);
    // With the opcode back in place the operand is looked at, and a read from sampler 9 adds to
    // textureReads like any other.
    bytes[at(2, 0)] = opTex;
    AnalyzeProgram(bytes.data(), bytes.size(), usage);
    EXPECT_EQ(usage.textureReads, 1u);
}

// Linkage errors carry no instruction, so a row expects a code alone, with 0 for a pair that
// links.
struct LinkCase {
    const char* name;
    const char* vertex;
    const char* fragment;
    int code;
};

TEST(ValidateLinkage, ChecksVaryingsOutputsTypesAndVersions)
{
    // The partial varying row reads only x, which the vertex program does write, and is still
    // refused: a varying that is read needs all four components written.
    const LinkCase cases[] = {
        {"links", "mov op, va0\nmov v0, va1", "mov oc, v0", 0},
        {"varying not written", "mov op, va0\nmov v0, va1", "add oc, v0, v1", 3632},
        {"partial varying", "mov op, va0\nmov v0.xy, va1", "mov oc, v0.xxxx", 3633},
        {"fragment output partial", "mov op, va0", "mov ft0, fc0\nmov oc.xyz, ft0", 3634},
        {"vertex output partial", "mov op.xy, va0", "mov oc, fc0", 3635},
    };
    for (const LinkCase& c : cases) {
        const std::vector<std::uint8_t> vertex = assembled(c.vertex, V);
        const std::vector<std::uint8_t> fragment = assembled(c.fragment, F);
        const VuldError error = ValidateLinkage(vertex.data(), vertex.size(), fragment.data(), fragment.size());
        EXPECT_EQ(error.code, c.code) << c.name;
        // Holds for the pair that links too: the shader type is set whether or not there is an
        // error.
        EXPECT_EQ(error.shaderType, linkageShaderType);
    }
    std::vector<std::uint8_t> vertex = assembled("mov op, va0", V);
    const std::vector<std::uint8_t> fragment = assembled("mov oc, fc0", F);
    // 3630 means the second program is not a fragment program, 3631 that the first is not a vertex
    // program. Swapped arguments break both rules and give 3630, so the second is checked first.
    EXPECT_EQ(ValidateLinkage(fragment.data(), fragment.size(), vertex.data(), vertex.size()).code, 3630);
    EXPECT_EQ(ValidateLinkage(vertex.data(), vertex.size(), vertex.data(), vertex.size()).code, 3630);
    EXPECT_EQ(ValidateLinkage(fragment.data(), fragment.size(), fragment.data(), fragment.size()).code, 3631);
    // Byte 1 is the low byte of the version. The vertex program becomes version 0 against the
    // fragment program's 1, and the mismatch has its own code.
    vertex[1] = 0;
    EXPECT_EQ(ValidateLinkage(vertex.data(), vertex.size(), fragment.data(), fragment.size()).code, 3757);
    // Three bytes end before the program type in byte 6, so they cannot pass as a fragment
    // program.
    EXPECT_EQ(ValidateLinkage(nullptr, 0, fragment.data(), 3).code, 3630);
}

TEST(ValidateProgramPair, ValidatesFragmentFirstThenLinksAndFillsDeclarations)
{
    const std::vector<std::uint8_t> vertex = assembled("mov op, va0\nmov v0, va2", V);
    const std::vector<std::uint8_t> fragment = assembled("tex ft0, v0, fs1 <cube, linear>\nmov oc, ft0", F);
    ProgramUsage vertexUsage;
    ProgramUsage fragmentUsage;
    ValidationRecord record;
    // The fragment bytes come before the vertex bytes here, the reverse of ValidateLinkage, while
    // the usage records go vertex first. The types do not catch a swap.
    EXPECT_TRUE(ValidateProgramPair(vertexUsage, fragmentUsage, fragment.data(), fragment.size(), vertex.data(),
        vertex.size(), 2, record));

    quelt3d::Context3D::ProgramDeclarations declared;
    FillDeclarations(fragmentUsage, declared);
    EXPECT_TRUE(declared.samplerDeclared[1]);
    EXPECT_FALSE(declared.samplerDeclared[0]);
    // The declared word is the sampler operand as it stands, the eight bytes from byte 16 of the
    // tex instruction.
    EXPECT_EQ(declared.samplerWord[1], readU64(fragment.data() + at(0, 16)));
    // Filling the same record again replaces it: sampler 1 of the fragment program is no longer
    // declared afterwards.
    FillDeclarations(vertexUsage, declared);
    EXPECT_TRUE(declared.streamRead[0]);
    EXPECT_FALSE(declared.streamRead[1]);
    EXPECT_TRUE(declared.streamRead[2]);
    EXPECT_FALSE(declared.samplerDeclared[1]);

    const std::vector<std::uint8_t> badFragment = assembled("mov oc.xy, v0", F);
    const std::vector<std::uint8_t> badVertex = assembled("mov op, v0", V);
    // Turns the thrown code into a value to compare, with 0 when the pair passes. It takes the
    // fragment program first, as ValidateProgramPair does.
    auto codeOf = [&](const std::vector<std::uint8_t>& f, const std::vector<std::uint8_t>& v) {
        try {
            ValidateProgramPair(vertexUsage, fragmentUsage, f.data(), f.size(), v.data(), v.size(), 2, record);
        } catch (int code) {
            return code;
        }
        return 0;
    };
    // Both programs are bad and the fragment's code comes out, so that one is validated first.
    EXPECT_EQ(codeOf(badFragment, badVertex), 3701);
    // This vertex program also leaves v0 unwritten, which linking would report as 3632. Getting
    // 3644 shows that it is validated on its own before the two are linked.
    EXPECT_EQ(codeOf(fragment, badVertex), 3644);
    EXPECT_EQ(codeOf(assembled("mov oc, v3", F), vertex), 3632);
}

}
