// Token streams the shader machine accepts, what it reads from them, and the streams it refuses.
#include "platform/d3d9/shader/ShaderMachine.h"
#include "platform/d3d9/shader/tests/Assembler.h"
#include "platform/d3d9/shader/tests/TokenBuilder.h"

#include <gtest/gtest.h>

#include <random>

namespace d3d9sw::testing {
namespace {

using namespace tokens;

// Every instruction of the subset in each model that has it (predicated ones are hand-built below).
const char* const kWholeSubset[] = {
    R"(vs_2_0
    dcl_position v0
    dcl_normal v1
    dcl_texcoord3 v2
    def c10, 1, 2, 3, 4
    mova a0.x, v2.x
    mov r0, c[a0.x+3]
    add r1, v0, -r0
    mul r1, r1, c1
    mad r2, r1, c2, v1
    rcp r3.x, r2.x
    rsq r3.y, r2.y
    min r4, r2, r3
    max r4, r4, c0
    frc r5, r4
    pow r6.x, r5.x, c3.y
    log r6.y, r5.z
    exp r6.z, r5.w
    nrm r7, v1
    crs r8.xyz, r7, v0
    dp3 r9.x, r8, v1
    dp4 r9.y, v0, c4
    abs r10, r9
    m3x3 r11.xyz, v0, c20
    m4x4 oPos, v0, c0
    m3x4 oT0, v1, c24
    sge oT1.xy, v0, c0
    slt oD0, v1, c1
    sincos r0.xy, v2.x, c5, c6
    mov oD1, r0
    mov oFog, r0.x
    mov oPts, r0.y
    )",
    R"(vs_2_x
    dcl_position v0
    setp_ge p0, v0, c0
    add r31, v0, c1
    mov oPos, r31
    )",
    R"(ps_2_0
    dcl t0
    dcl t1.xy
    dcl v0
    dcl_2d s0
    dcl_cube s1
    def c0, 0.5, 0, 1, 0
    texld r0, t0, s0
    texldp r1, t0, s1
    texldb r2, t1, s0
    texkill t0
    cmp r3, r0, c0, r1
    add r3, r3, r2
    mov oC0, r3
    mov oC1, v0
    mov oDepth, r0.x
    )",
    R"(ps_2_x
    dcl t7
    setp_lt p0, t7, c223
    sincos r31.xy, t7.x, c0, c1
    mov oC3, r31
    )",
};

// The tests feed readShader two kinds of stream: assembled text, which goes through read(), and
// tokens put together by hand for forms where the exact bits matter.
class ShaderReader : public ::testing::Test {
protected:
    // Assembles the source and reads it, reporting a failure at either step with its message. The
    // checks are EXPECT rather than ASSERT because googletest's fatal assertions need a function
    // returning void, so a program comes back even after a failure and callers must check sizes
    // before indexing.
    ShaderProgram read(const std::string& source)
    {
        std::string errors;
        const Tokens tokens = assemble(source, &errors);
        EXPECT_FALSE(tokens.empty()) << errors;
        ShaderProgram program;
        std::string error;
        EXPECT_TRUE(readShader(tokens.data(), tokens.size(), program, error)) << error << "\n" << source;
        return program;
    }
};

// Needs no checks of its own, since read() already fails the test for a source that does not
// assemble or is refused.
TEST_F(ShaderReader, AcceptsTheWholeSubset)
{
    for (const char* source : kWholeSubset)
        read(source);
}

// The expected values all follow from the first source of kWholeSubset, so a change to that text
// has to be matched here.
TEST_F(ShaderReader, DescribesWhatAVertexShaderDeclaresWritesAndDefines)
{
    const ShaderProgram program = read(kWholeSubset[0]);
    EXPECT_EQ(program.kind, ShaderKind::Vertex);
    EXPECT_EQ(program.minor, 0);
    EXPECT_EQ(program.constantCount, 256u);
    EXPECT_EQ(program.temporaryCount, 12u);
    // Fatal, because the lines after it index into the vector. The inputs are expected in the
    // order of their dcl lines, so inputs[1] is v1.
    ASSERT_EQ(program.inputs.size(), 3u);
    EXPECT_EQ(program.inputs[1].index, 1);
    EXPECT_EQ(program.inputs[1].usage, 3);  // normal
    EXPECT_EQ(program.inputs[2].usage, 5);  // texture coordinate 3
    EXPECT_EQ(program.inputs[2].usageIndex, 3);
    // Outputs are recorded as write masks, with x in bit 0. The movs to oFog and oPts name no
    // mask, so they count as 0xF although their sources pick out a single component.
    EXPECT_EQ(program.outputs.position, 0xF);
    EXPECT_EQ(program.outputs.fog, 0xF);
    EXPECT_EQ(program.outputs.pointSize, 0xF);
    EXPECT_EQ(program.outputs.colours, (std::array<std::uint8_t, 2>{0xF, 0xF}));
    // m3x4 writes all of oT0, giving 0xF, while sge writes only oT1.xy, giving 0x3. The six
    // coordinates left out of the initialiser are zero, meaning not written.
    EXPECT_EQ(program.outputs.texCoords, (std::array<std::uint8_t, 8>{0xF, 0x3}));
    EXPECT_EQ(program.outputs.targets, (std::array<std::uint8_t, 4>{}));
    ASSERT_EQ(program.definedConstants.size(), 1u);
    EXPECT_EQ(program.definedConstants[0].index, 10u);
    EXPECT_EQ(program.definedConstants[0].value, (std::array<float, 4>{1, 2, 3, 4}));
    // One entry per executed instruction: the matrix operations count once each and are not
    // expanded into their rows.
    EXPECT_EQ(program.code.size(), 27u);  // dcl and def are not run
}

// Pixel inputs carry a usage too, though their dcl lines name none: t1 is expected as texture
// coordinate 1 and v0 as colour 0.
TEST_F(ShaderReader, DescribesWhatAPixelShaderDeclaresAndWrites)
{
    const ShaderProgram program = read(kWholeSubset[2]);
    EXPECT_EQ(program.kind, ShaderKind::Pixel);
    EXPECT_EQ(program.constantCount, 32u);
    ASSERT_EQ(program.inputs.size(), 3u);
    EXPECT_EQ(program.inputs[1].file, InputFile::Texture);
    EXPECT_EQ(program.inputs[1].index, 1);
    // The mask comes from the dcl itself, where t1.xy sets bits 0 and 1.
    EXPECT_EQ(program.inputs[1].mask, 0x3);
    EXPECT_EQ(program.inputs[1].usage, 5);
    EXPECT_EQ(program.inputs[1].usageIndex, 1);
    EXPECT_EQ(program.inputs[2].file, InputFile::Input);
    EXPECT_EQ(program.inputs[2].usage, 10);  // colour 0
    ASSERT_EQ(program.samplers.size(), 2u);
    EXPECT_EQ(program.samplers[0].type, SamplerTextureType::TwoD);
    EXPECT_EQ(program.samplers[1].index, 1);
    EXPECT_EQ(program.samplers[1].type, SamplerTextureType::Cube);
    EXPECT_EQ(program.outputs.targets, (std::array<std::uint8_t, 4>{0xF, 0xF}));
    EXPECT_EQ(program.outputs.depth, 0xF);
    // The 2_x model has a larger constant file than the 32 of ps_2_0. The fourth source reads
    // c223, the last register of the 224.
    EXPECT_EQ(read(kWholeSubset[3]).constantCount, 224u);
}

// The predicate token comes after the ordinary sources and is counted in the length field, which
// is why each predicated mov has length 3 instead of 2.
TEST_F(ShaderReader, AcceptsPredicationWithThePredicateTokenLast)
{
    const Tokens tokens = {
        pixelVersion(1),
        instruction(kDcl, 2), 0x80000000U, destination(kAddrOrTexture, 0),
        instruction(kSetp, 3, 1), destination(kPredicate, 0), source(kAddrOrTexture, 0), source(kConst, 0),
        instruction(kMov, 3, 0, true), destination(kTemp, 0), source(kConst, 1), source(kPredicate, 0, 0x00, kModNot),
        instruction(kMov, 3, 0, true), destination(kColorOut, 0), source(kTemp, 0), source(kPredicate, 0),
        kEndToken,
    };
    ShaderProgram program;
    std::string error;
    ASSERT_TRUE(readShader(tokens.data(), tokens.size(), program, error)) << error;
    ASSERT_EQ(program.code.size(), 3u);
    // The comparison of setp travels in the control bits of its instruction token, where 1 stands
    // for greater than. Entry 0 is the setp, since the dcl before it leaves no code.
    EXPECT_EQ(program.code[0].control, std::uint8_t(Comparison::Gt));
    // The kModNot modifier on the predicate token is what turns P0 into NotP0.
    EXPECT_EQ(program.code[1].predication, Predication::NotP0);
    EXPECT_EQ(program.code[2].predication, Predication::P0);
    // The program keeps the whole stream as it was given, with the declarations and the end token.
    EXPECT_EQ(program.tokens, tokens);
}

// A comment's payload must be stepped over without being interpreted. 0x0002FFFE is opcode 0xFFFE
// with a length of 2, so the end token and 0x12345678 after it are payload; a reader that looked
// at them would stop before the mov and find no code.
TEST_F(ShaderReader, SkipsComments)
{
    const Tokens tokens = {vertexVersion(0), 0x0002FFFE, kEndToken, 0x12345678,
                           instruction(kMov, 2), destination(kRastOut, 0), source(kConst, 0), kEndToken};
    ShaderProgram program;
    std::string error;
    ASSERT_TRUE(readShader(tokens.data(), tokens.size(), program, error)) << error;
    EXPECT_EQ(program.code.size(), 1u);
}

// Puts declarations ahead of the body, as the reader demands of registers that need a dcl, and
// appends the end token. Cases about a missing or misplaced end are therefore written as plain
// token lists or use a cut.
Tokens stream(std::uint32_t version, std::initializer_list<std::uint32_t> declarations,
              std::initializer_list<std::uint32_t> body)
{
    Tokens tokens{version};
    tokens.insert(tokens.end(), declarations);
    tokens.insert(tokens.end(), body);
    tokens.push_back(kEndToken);
    return tokens;
}

// A vertex shader with v0 declared, a pixel shader with t0 and a 2D s0.
Tokens vs(std::uint32_t minor, std::initializer_list<std::uint32_t> body)
{
    return stream(vertexVersion(minor), {instruction(kDcl, 2), inputUsage(0), destination(kInput, 0)}, body);
}

// Declaring both t0 and s0 lets a body sample a texture at once, so a texld case can be refused
// for the one thing it changes.
Tokens ps(std::uint32_t minor, std::initializer_list<std::uint32_t> body)
{
    return stream(pixelVersion(minor),
                  {instruction(kDcl, 2), 0x80000000U, destination(kAddrOrTexture, 0), instruction(kDcl, 2),
                   samplerType(2), destination(kSampler, 0)},
                  body);
}

// One stream that must be refused, with the words that identify it when the expectation fails.
struct Refused {
    const char* what;
    Tokens tokens;
    // Shortens only the count passed to readShader; the vector still holds the tokens past it. It
    // must not exceed the size of the vector, as the subtraction is unsigned.
    std::size_t cut = 0;  // tokens taken off the available count
};

TEST_F(ShaderReader, RefusesStreamsOutsideTheModel)
{
    // These operands are shared by the cases below. r0 is built as a destination and v0 and t0 as
    // sources, and the two forms use bits 16 to 27 differently, so they cannot be swapped freely.
    const std::uint32_t r0 = destination(kTemp, 0);
    const std::uint32_t v0 = source(kInput, 0);
    const std::uint32_t t0 = source(kAddrOrTexture, 0);
    const std::uint32_t mov = instruction(kMov, 2);
    // Cases sit close to a limit where there is one. The m4x4 from c253 needs c253 to c256, one
    // past the last vertex constant, and the comment token 0x0005FFFE promises five tokens where
    // two follow. Setting 0x2000 turns on relative addressing, which needs a further token naming
    // the address register, so those instructions have length 3, except in the case where that
    // token is left out.
    const Refused cases[] = {
        {"an empty stream", {}},
        {"not a version token", {0x12345678, kEndToken}},
        {"version vs_1_1", {0xFFFE0101, kEndToken}},
        {"version ps_3_0", {0xFFFF0300, kEndToken}},
        {"version vs_2_2", {0xFFFE0202, kEndToken}},
        {"an opcode outside the subset (lit)", vs(0, {instruction(16, 2), r0, v0})},
        {"an unknown opcode", vs(0, {instruction(200, 2), r0, v0})},
        {"sge in a pixel shader", ps(0, {instruction(kSge, 3), r0, t0, t0})},
        {"mova in a pixel shader", ps(0, {instruction(kMova, 2), destination(kAddrOrTexture, 0, 1), t0})},
        {"texld in a vertex shader", vs(0, {instruction(kTex, 3), r0, v0, source(kSampler, 0)})},
        {"cmp in a vertex shader", vs(1, {instruction(kCmp, 4), r0, v0, v0, v0})},
        {"setp in 2_0", ps(0, {instruction(kSetp, 3, 1), destination(kPredicate, 0), t0, t0})},
        {"predication in 2_0", vs(0, {instruction(kMov, 3, 0, true), r0, v0, source(kPredicate, 0)})},
        {"temporary r12 in 2_0", vs(0, {mov, destination(kTemp, 12), v0})},
        {"temporary r32 in 2_x", vs(1, {mov, destination(kTemp, 32), v0})},
        {"constant c32 in ps_2_0", ps(0, {mov, r0, source(kConst, 32)})},
        {"constant c224 in ps_2_x", ps(1, {mov, r0, source(kConst, 224)})},
        {"constant c256 in a vertex shader", vs(0, {mov, r0, source(kConst, 256)})},
        {"matrix rows past the constant file", vs(0, {instruction(kM4x4, 3), r0, v0, source(kConst, 253)})},
        {"an unknown input usage", vs(0, {instruction(kDcl, 2), inputUsage(14), destination(kInput, 1)})},
        {"input v16", vs(0, {instruction(kDcl, 2), inputUsage(0), destination(kInput, 16)})},
        {"pixel input v2", ps(0, {instruction(kDcl, 2), 0x80000000U, destination(kInput, 2)})},
        {"output oT8", vs(0, {mov, destination(kTexCrdOut, 8), v0})},
        {"output oD2", vs(0, {mov, destination(kAttrOut, 2), v0})},
        {"rasteriser output 3", vs(0, {mov, destination(kRastOut, 3), v0})},
        {"output oC4", ps(0, {mov, destination(kColorOut, 4), t0})},
        {"oDepth 1", ps(0, {mov, destination(kDepthOut, 1), t0})},
        {"v1 used without dcl", vs(0, {mov, r0, source(kInput, 1)})},
        {"t1 used without dcl", ps(0, {mov, r0, source(kAddrOrTexture, 1)})},
        {"s1 used without dcl", ps(0, {instruction(kTex, 3), r0, t0, source(kSampler, 1)})},
        {"matrix rows on undeclared inputs", vs(0, {instruction(kM4x4, 3), r0, v0, v0})},
        {"v0 used before its dcl", stream(vertexVersion(0), {}, {mov, r0, v0, instruction(kDcl, 2), inputUsage(0),
                                                                  destination(kInput, 0)})},
        {"a volume sampler", ps(0, {instruction(kDcl, 2), samplerType(4), destination(kSampler, 2)})},
        {"a length field too long", vs(0, {instruction(kMov, 3), r0, v0, v0})},
        {"a length field too short", vs(0, {instruction(kAdd, 2), r0, v0, v0})},
        {"a length field of 0", vs(0, {instruction(kMov, 0), r0, v0})},
        {"no end token", {vertexVersion(0), mov, destination(kRastOut, 0), source(kConst, 0)}},
        {"an instruction past the stream", {vertexVersion(0), instruction(kMov, 2), destination(kRastOut, 0)}},
        {"a comment past the stream", {vertexVersion(0), 0x0005FFFE, 1, kEndToken}},
        {"the end beyond the available tokens", vs(0, {mov, r0, v0}), 1},
        {"a parameter token without its top bit", vs(0, {mov, r0, v0 & 0x7FFFFFFF})},
        {"the co-issue bit", vs(0, {mov | 0x40000000, r0, v0})},
        {"relative addressing in a pixel shader",
         ps(0, {instruction(kMov, 3), r0, source(kConst, 0) | 0x2000, source(kAddrOrTexture, 0, 0)})},
        {"relative addressing of an input", vs(0, {instruction(kMov, 3), r0, v0 | 0x2000, source(kAddrOrTexture, 0, 0)})},
        {"relative addressing through r0",
         vs(0, {instruction(kMov, 3), r0, source(kConst, 0) | 0x2000, source(kTemp, 0, 0)})},
        {"relative addressing without its token", vs(0, {instruction(kMov, 2), r0, source(kConst, 0) | 0x2000})},
        {"a relative destination", vs(0, {mov, r0 | 0x2000, v0})},
        {"the abs source modifier", vs(0, {mov, r0, source(kInput, 0, kXyzw, 11)})},
        {"the bias source modifier", vs(0, {mov, r0, source(kInput, 0, kXyzw, 2)})},
        {"a shifted destination", vs(0, {mov, r0 | 1U << 24, v0})},
        {"an empty write mask", vs(0, {mov, destination(kTemp, 0, 0), v0})},
        {"crs writing w", vs(0, {instruction(kCrs, 3), r0, v0, v0})},
        {"m3x3 writing w", vs(0, {instruction(kM3x3, 3), r0, v0, source(kConst, 0)})},
        {"sincos writing z", vs(0, {instruction(kSinCos, 4), destination(kTemp, 0, 0x7), v0, v0, v0})},
        {"the two-operand sincos", vs(0, {instruction(kSinCos, 2), destination(kTemp, 0, 0x3), v0})},
        {"mov into a0", vs(0, {mov, destination(kAddrOrTexture, 0, 1), v0})},
        {"mova into r0", vs(0, {instruction(kMova, 2), r0, v0})},
        {"a write to an input", vs(0, {mov, destination(kInput, 0), v0})},
        {"a write to a constant", vs(0, {mov, destination(kConst, 0), v0})},
        {"a write to p0 by mov", vs(1, {mov, destination(kPredicate, 0), v0})},
        {"a read of p0", vs(1, {mov, r0, source(kPredicate, 0)})},
        {"a read of a0", vs(0, {mov, r0, source(kAddrOrTexture, 0)})},
        {"a read of an output", vs(0, {mov, r0, source(kRastOut, 0)})},
        {"texld into an output", ps(0, {instruction(kTex, 3), destination(kColorOut, 0), t0, source(kSampler, 0)})},
        {"texld from a non-sampler", ps(0, {instruction(kTex, 3), r0, t0, t0})},
        {"texld with unknown controls", ps(0, {instruction(kTex, 3, 3), r0, t0, source(kSampler, 0)})},
        {"texkill of a constant", ps(0, {instruction(kTexKill, 1), destination(kConst, 0)})},
        {"controls on mov", vs(0, {instruction(kMov, 2, 1), r0, v0})},
        {"setp with comparison 7", vs(1, {instruction(kSetp, 3, 7), destination(kPredicate, 0), v0, v0})},
        {"a predicate token naming r0", vs(1, {instruction(kMov, 3, 0, true), r0, v0, source(kTemp, 0)})},
        {"a predicate token with negation", vs(1, {instruction(kMov, 3, 0, true), r0, v0, source(kPredicate, 0, kXyzw, 1)})},
        {"a def of r0", vs(0, {instruction(kDef, 5), r0, 0, 0, 0, 0})},
        {"a def of c256", vs(0, {instruction(kDef, 5), destination(kConst, 256), 0, 0, 0, 0})},
        {"a short def", vs(0, {instruction(kDef, 4), destination(kConst, 0), 0, 0, 0})},
        {"a dcl of an output", vs(0, {instruction(kDcl, 2), inputUsage(0), destination(kTexCrdOut, 0)})},
    };
    for (const Refused& refused : cases) {
        // Both are made anew for each case, so a message left by an earlier stream cannot satisfy
        // the check on error.
        ShaderProgram program;
        std::string error;
        EXPECT_FALSE(readShader(refused.tokens.data(), refused.tokens.size() - refused.cut, program, error))
            << refused.what;
        // A refusal has to explain itself: returning false with no message also fails the test.
        EXPECT_FALSE(error.empty()) << refused.what;
    }
}

// Streams damaged at random are refused or read into programs that run within their registers (ASan checks).
TEST_F(ShaderReader, DamagedStreamsAreRefusedOrRunSafely)
{
    // The fixed seed makes each run damage the same tokens in the same way, so a failure can be
    // repeated. Adding a source or changing the number of draws alters all the damage that comes
    // later.
    std::mt19937 random(51);
    // Four floats per register, sized for the vertex constant file. The pixel programs get the
    // same array, as their files of 32 and 224 registers are smaller than the 256 expected of a
    // vertex shader.
    std::vector<float> constants(kVertexShaderConstants * 4, 1.0f);
    const ShaderInputs inputs{};
    std::size_t accepted = 0;
    for (const char* source : kWholeSubset) {
        // Each source must assemble, because the token picked below is chosen modulo the size of
        // this vector, which may not be zero.
        const Tokens original = assemble(source);
        for (int round = 0; round < 500; ++round) {
            // Starts again from the intact stream, so damage does not build up over the 500 rounds
            // and a stream takes at most three hits.
            Tokens tokens = original;
            for (int damage = 1 + int(random() % 3); damage > 0; --damage) {
                std::uint32_t& token = tokens[random() % tokens.size()];
                // About half the hits flip a single bit, which tends to leave a nearly valid
                // stream that gets deep into the reader; the rest replace the whole token. The
                // version and end tokens can be hit as well.
                token = random() % 2 ? token ^ (1U << (random() % 32)) : std::uint32_t(random());
            }
            ShaderProgram program;
            std::string error;
            // Refusal is a correct outcome here, so it is not counted as a failure. Only programs
            // the reader accepted may be run.
            if (!readShader(tokens.data(), tokens.size(), program, error))
                continue;
            ++accepted;
            ShaderOutputs outputs;
            // There is no check on the outputs, since a damaged program has no known result. The
            // point is that the run stays inside its registers, which shows only in a build with
            // AddressSanitizer or as a crash.
            runShader(program, inputs, {constants.data(), kVertexShaderConstants}, nullptr, outputs, kAllLanes);
        }
    }
    // Guards against a test that passes without running a program: if the reader refused all 2000
    // streams, runShader would never be called.
    EXPECT_GT(accepted, 0u);
}

}
}
