// Results of the shader machine's instructions over four lanes, special values included.
#include "platform/d3d9/shader/ShaderMachine.h"
#include "platform/d3d9/shader/tests/Assembler.h"
#include "platform/d3d9/shader/tests/TokenBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace d3d9sw::testing {
namespace {

using Float4 = std::array<float, 4>;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNan = std::numeric_limits<float>::quiet_NaN();

// A register is stored by component first and lane second, value[k][l], so giving all lanes one
// vector repeats each component across its row.
void setLanes(LaneRegister& lanes, const Float4& value)
{
    for (unsigned k = 0; k < 4; ++k)
        for (unsigned l = 0; l < kShaderLanes; ++l)
            lanes.value[k][l] = value[k];
}

// Writes one column of the register and leaves the other lanes as they were, so a caller that
// wants four different lanes calls it once for each.
void setLane(LaneRegister& lanes, unsigned lane, const Float4& value)
{
    for (unsigned k = 0; k < 4; ++k)
        lanes.value[k][lane] = value[k];
}

// Gathers one lane's x, y, z and w back from the four component rows, the inverse of setLane.
Float4 lane(const LaneRegister& lanes, unsigned l)
{
    return {lanes.value[0][l], lanes.value[1][l], lanes.value[2][l], lanes.value[3][l]};
}

// Equal bit for bit (so -0 is not 0), any NaN matching any NaN; or within `tolerance` when it is not 0.
bool same(const Float4& actual, const Float4& expected, float tolerance = 0)
{
    for (unsigned k = 0; k < 4; ++k) {
        const float a = actual[k], e = expected[k];
        // NaN is handled before the numeric comparison because NaN bit patterns may differ and a
        // difference with NaN fails any tolerance check. One NaN against a number is a mismatch;
        // two NaNs match and the loop moves on.
        if (std::isnan(a) || std::isnan(e)) {
            if (std::isnan(a) != std::isnan(e))
                return false;
        } else if (tolerance > 0 ? !(std::fabs(a - e) <= tolerance) : std::memcmp(&a, &e, sizeof a) != 0) {
            return false;
        }
    }
    return true;
}

// Used in failure messages. std::to_string prints six decimals, so values that differ by less can
// look alike here although same() tells them apart. Each number is followed by a space, which the
// messages that append more text rely on.
std::string text(const Float4& value)
{
    std::string out;
    for (float v : value)
        out += std::to_string(v) + " ";
    return out;
}

// GoogleTest builds a new fixture for each test, so registers and constants start from the
// constructor's state every time. Within one test they persist from run to run, and a component
// that a program doesn't write keeps its earlier value.
class ShaderRun : public ::testing::Test {
protected:
    // Constants and inputs start at zero, so a program that names c0 without defining or setting
    // it compares against or reads 0.
    ShaderRun() : constants_(kVertexShaderConstants * 4, 0.0f)
    {
        for (LaneRegister& lanes : inputs_.v)
            setLanes(lanes, {});
        for (LaneRegister& lanes : inputs_.t)
            setLanes(lanes, {});
        // -7 marks components that no program has written, which zero could not do because it is a
        // common result. Just these five outputs carry the mark, so a check for untouched values
        // has to use one of them.
        for (LaneRegister* lanes : {&outputs_.position, &outputs_.texCoords[0], &outputs_.texCoords[1],
                                    &outputs_.targets[0], &outputs_.targets[1]})
            setLanes(*lanes, {-7, -7, -7, -7});
    }

    // Assembles the text and hands the tokens to the overload below. Both use EXPECT because
    // GoogleTest's ASSERT macros need a function returning void; after a failure the message is
    // logged and the test goes on with whatever program was read.
    ShaderProgram program(const std::string& source)
    {
        std::string errors;
        const Tokens tokens = assemble(source, &errors);
        EXPECT_FALSE(tokens.empty()) << errors;
        return program(tokens);
    }

    // Takes tokens directly, which lets a test spell out predicated instructions and their
    // predicate operands by hand.
    ShaderProgram program(const Tokens& tokens)
    {
        ShaderProgram read;
        std::string error;
        EXPECT_TRUE(readShader(tokens.data(), tokens.size(), read, error)) << error;
        return read;
    }

    // setp_gt p0, v0, c0; (p0) mov oT0, v1; (!p0.y) mov oT1, v1: predication per lane and per component.
    ShaderProgram predicatedMoves()
    {
        using namespace tokens;
        // The second argument of instruction() is the number of parameter tokens that follow, and
        // must change with them: a predicated mov has 3, its destination, source and predicate, in
        // that order. The swizzle 0x55 picks y for all four components, as each two-bit field
        // holds 1.
        return program(Tokens{
            vertexVersion(1),
            instruction(kDcl, 2), inputUsage(5, 0), destination(kInput, 0),
            instruction(kDcl, 2), inputUsage(5, 1), destination(kInput, 1),
            instruction(kSetp, 3, 1), destination(kPredicate, 0), source(kInput, 0), source(kConst, 0),
            instruction(kMov, 3, 0, true), destination(kTexCrdOut, 0), source(kInput, 1), source(kPredicate, 0),
            instruction(kMov, 3, 0, true), destination(kTexCrdOut, 1), source(kInput, 1),
            source(kPredicate, 0, 0x55, kModNot),
            kEndToken,
        });
    }

    // Runs once over the fixture's inputs, constants and outputs. The result is a mask of killed
    // lanes, bit l for lane l. ShaderConstants counts registers, not floats, hence the division by
    // 4.
    std::uint32_t run(const ShaderProgram& program, ShaderSampler* sampler = nullptr,
                      std::uint32_t active = kAllLanes)
    {
        const ShaderConstants constants{constants_.data(), std::uint32_t(constants_.size() / 4)};
        return runShader(program, inputs_, constants, sampler, outputs_, active);
    }

    // Copies the 16 bytes of four floats to the register's place. The index isn't checked, so it
    // must stay below kVertexShaderConstants. A runner bound earlier may already have spread the
    // old values, so set constants before binding.
    void setConstant(std::uint32_t index, const Float4& value) { std::memcpy(&constants_[index * 4], &value, 16); }

    ShaderInputs inputs_{};
    ShaderOutputs outputs_{};
    // Four floats per constant register, x to w, so register n starts at element 4n.
    std::vector<float> constants_;
};

// One row of the table: the instructions under test, their inputs and the r0 they must leave.
// Inputs that a row doesn't use are left as {} and are zero.
struct InstructionCase {
    const char* lines;  // writing r0 from v0, v1 and v2
    Float4 a, b, c;     // v0, v1, v2 in every lane
    Float4 expected;    // r0
    // At 0 the result must match bit for bit, signed zeros included; the sincos rows at inexact
    // angles set a small margin instead.
    float tolerance = 0;
};

// The float just above 1, which is 1 + 2^-23. Its square rounds to 1 + 2^-22, so adding -1 leaves
// the 0x1p-22f expected in the mad row.
const float kOneUp = std::nextafter(1.0f, 2.0f);

// Some rows pin down less obvious results. rsq and log take the magnitude, so -4 gives 0.5 and
// -0.25 gives -2. min and max give the second operand when either is NaN. frc of -1e-9 is 1 -
// 1e-9, which rounds to 1. nrm scales w too: (3, 0, 4, 10) has an xyz length of 5, so w becomes 2,
// and a zero vector multiplies 0 by infinity and gives NaN. sincos puts the cosine in x and the
// sine in y.
const InstructionCase kInstructionCases[] = {
    {"mov r0, -v0.wzyx", {1, 2, 3, 4}, {}, {}, {-4, -3, -2, -1}},
    {"mov r0.yw, v0", {1, 2, 3, 4}, {}, {}, {0, 2, 0, 4}},
    // Every component is read before any is written.
    {"mov r0, v0\nmov r0.xy, r0.yx", {1, 2, 3, 4}, {}, {}, {2, 1, 3, 4}},
    {"mov r0, v0\nadd r0.yzw, r0.x, -r0", {1, 2, 3, 4}, {}, {}, {1, -1, -2, -3}},
    {"mov_sat r0, v0", {-1, 0.5f, 2, kNan}, {}, {}, {0, 0.5f, 1, 0}},
    {"add r0, v0, v1", {1, 2, kInf, kInf}, {0.5f, -2, 1, -kInf}, {}, {1.5f, 0, kInf, kNan}},
    {"mul r0, v0, -v1", {2, 0, -3, 1e30f}, {3, kInf, 0, 1e30f}, {}, {-6, kNan, 0, -kInf}},
    // Not fused: the product rounds before the sum.
    {"mad r0, v0, v1, v2", {kOneUp, 2, 0, 1}, {kOneUp, 3, kInf, 1}, {-1, 1, 1, -1}, {0x1p-22f, 7, kNan, 0}},
    {"rcp r0, v0.x", {1, 0, -0.0f, 4}, {}, {}, {1, 1, 1, 1}},
    {"rcp r0, v0.y", {1, 0, -0.0f, 4}, {}, {}, {kInf, kInf, kInf, kInf}},
    {"rcp r0, v0.z", {1, 0, -0.0f, 4}, {}, {}, {kInf, kInf, kInf, kInf}},
    {"rcp r0.x, v0.x", {kInf, 0, 0, 0}, {}, {}, {0, 0, 0, 0}},
    {"rsq r0.x, v0.x\nrsq r0.y, v0.y\nrsq r0.z, v0.z\nrsq r0.w, v0.w", {1, 0, -4, 16}, {}, {}, {1, kInf, 0.5f, 0.25f}},
    {"log r0.x, v0.x\nlog r0.y, v0.y\nlog r0.z, v0.z\nlog r0.w, v0.w", {8, 0, -0.25f, kInf}, {}, {}, {3, -kInf, -2, kInf}},
    {"exp r0.x, v0.x\nexp r0.y, v0.y\nexp r0.z, v0.z\nexp r0.w, v0.w", {3, -kInf, kInf, -1}, {}, {}, {8, 0, kInf, 0.5f}},
    {"pow r0.x, v0.x, v1.x\npow r0.y, v0.y, v1.y\npow r0.z, v0.z, v1.z\npow r0.w, v0.w, v1.w", {2, -2, 0, 0},
     {10, 2, -1, 0.5f}, {}, {1024, 4, kInf, 0}},
    {"frc r0, v0", {1.25f, -1.25f, -1e-9f, 3}, {}, {}, {0.25f, 0.75f, 1, 0}},
    {"min r0, v0, v1", {1, -0.0f, kNan, 5}, {2, 0, 1, kNan}, {}, {1, 0, 1, kNan}},
    {"max r0, v0, v1", {1, -0.0f, kNan, 5}, {2, 0, 1, kNan}, {}, {2, -0.0f, 1, kNan}},
    {"abs r0, v0", {-1, -0.0f, -kInf, 2}, {}, {}, {1, 0, kInf, 2}},
    {"dp3 r0, v0, v1", {1, 2, 3, 100}, {4, 5, 6, 100}, {}, {32, 32, 32, 32}},
    {"dp4 r0, v0, v1", {1, 2, 3, 100}, {4, 5, 6, 100}, {}, {10032, 10032, 10032, 10032}},
    {"nrm r0, v0", {3, 0, 4, 10}, {}, {}, {0.6f, 0, 0.8f, 2}},
    {"nrm r0, v0", {0, 0, 0, 1}, {}, {}, {kNan, kNan, kNan, kInf}},
    {"crs r0.xyz, v0, v1", {1, 2, 3, 9}, {4, 5, 6, 9}, {}, {-3, 6, -3, 0}},
    {"crs r0.xz, v0, v1", {1, 2, 3, 9}, {4, 5, 6, 9}, {}, {-3, 0, -3, 0}},
    {"sge r0, v0, v1", {1, 2, kNan, -0.0f}, {1, 3, 0, 0}, {}, {1, 0, 0, 1}},
    {"slt r0, v0, v1", {1, 2, kNan, -0.0f}, {1, 3, 0, 0}, {}, {0, 1, 0, 0}},
    {"sincos r0.xy, v0.x, c0, c1", {0, 5, 5, 5}, {}, {}, {1, 0, 0, 0}},
    {"sincos r0.xy, v0.y, c0, c1", {0, 1.5707964f, 5, 5}, {}, {}, {0, 1, 0, 0}, 1e-6f},
    {"sincos r0.y, v0.z, c0, c1", {0, 0, -3.1415927f, 0}, {}, {}, {0, 0, 0, 0}, 1e-6f},
    {"def c0, 1, 0, 0, 0\ndef c1, 0, 1, 0, 0\ndef c2, 0, 0, 1, 0\ndef c3, 1, 1, 1, 1\nm4x4 r0, v0, c0", {1, 2, 3, 4},
     {}, {}, {1, 2, 3, 10}},
    {"def c0, 1, 0, 0, 0\ndef c1, 0, 1, 0, 0\ndef c2, 0, 0, 1, 0\ndef c3, 1, 1, 1, 1\nm3x4 r0, v0, c0", {1, 2, 3, 4},
     {}, {}, {1, 2, 3, 6}},
    {"def c0, 1, 0, 0, 0\ndef c1, 0, 1, 0, 0\ndef c2, 1, 1, 1, 1\nm3x3 r0.xyz, v0, c0", {1, 2, 3, 4}, {}, {},
     {1, 2, 6, 0}},
    {"mov r0, v1\nm3x3 r0.xyz, v0, r0", {1, 2, 3, 4}, {1, 0, 0, 5}, {}, {1, 0, 0, 5}},  // rows past r0 start at 0
};

TEST_F(ShaderRun, InstructionResultsInEveryLane)
{
    for (const InstructionCase& test : kInstructionCases) {
        // Each row is wrapped in the same declarations and a final mov to oT0. That mov writes all
        // four components, so nothing from the previous row's run survives in the output, and a
        // component of r0 that the row never writes shows its starting value of 0.
        const std::string source = std::string("vs_2_x\ndcl_texcoord0 v0\ndcl_texcoord1 v1\ndcl_texcoord2 v2\n") +
                                   test.lines + "\nmov oT0, r0\n";
        const ShaderProgram shader = program(source);
        setLanes(inputs_.v[0], test.a);
        setLanes(inputs_.v[1], test.b);
        setLanes(inputs_.v[2], test.c);
        // A vertex program has no texkill, so the mask of killed lanes must be empty.
        EXPECT_EQ(run(shader), 0u);
        for (unsigned l = 0; l < kShaderLanes; ++l)
            EXPECT_TRUE(same(lane(outputs_.texCoords[0], l), test.expected, test.tolerance))
                << test.lines << " lane " << l << ": " << text(lane(outputs_.texCoords[0], l));
    }
}

TEST_F(ShaderRun, CmpChoosesBySign)
{
    const ShaderProgram shader = program("ps_2_0\ndcl t0\ndcl t1\ndcl t2\ncmp oC0, t0, t1, t2\n");
    // The test is "at least 0", not a look at the sign bit: -0 takes the second operand like 1
    // does, while -1 takes the third. NaN fails the comparison and takes the third as well, giving
    // -40.
    setLanes(inputs_.t[0], {1, -0.0f, -1, kNan});
    setLanes(inputs_.t[1], {10, 20, 30, 40});
    setLanes(inputs_.t[2], {-10, -20, -30, -40});
    run(shader);
    EXPECT_TRUE(same(lane(outputs_.targets[0], 3), {10, 20, -30, -40}));
}

TEST_F(ShaderRun, RelativeConstantsPerLaneReadZeroOutsideTheFile)
{
    const ShaderProgram shader = program(R"(vs_2_0
        dcl_texcoord v0
        def c5, 50, 51, 52, 53
        mova a0.x, v0.x
        mov oT0, c[a0.x+2]
        mov oT1, c5
    )");
    // The program also defines c5, so the nines must never show: both the relative read in lane 1
    // and the direct read have to give 50 to 53.
    setConstant(5, {9, 9, 9, 9});
    setConstant(255, {1, 2, 3, 4});
    // mova rounds to nearest, so 252.6 becomes 253 and with the offset of 2 reads c255; truncation
    // would have reached c254, which holds zeros. -3 and 254 land on -1 and 256, one step outside
    // the file at each end.
    const float indices[] = {-3, 3, 252.6f, 254};  // c-1, c5 (defined), c255, c256
    for (unsigned l = 0; l < kShaderLanes; ++l)
        setLane(inputs_.v[0], l, {indices[l], 0, 0, 0});
    run(shader);
    EXPECT_TRUE(same(lane(outputs_.texCoords[0], 0), {0, 0, 0, 0}));
    EXPECT_TRUE(same(lane(outputs_.texCoords[0], 1), {50, 51, 52, 53}));
    EXPECT_TRUE(same(lane(outputs_.texCoords[0], 2), {1, 2, 3, 4}));
    EXPECT_TRUE(same(lane(outputs_.texCoords[0], 3), {0, 0, 0, 0}));
    EXPECT_TRUE(same(lane(outputs_.texCoords[1], 0), {50, 51, 52, 53}));  // the definition wins
}

TEST_F(ShaderRun, ConstantsPastTheDeviceFileReadZero)
{
    const ShaderProgram shader = program("ps_2_x\nmov oC0, c100\nmov oC1, c7\n");
    // Eight registers of 2, so c7 is the last one present and c100 lies far beyond. runShader is
    // called directly because run() always passes the whole of constants_.
    std::vector<float> few(8 * 4, 2.0f);
    const ShaderConstants constants{few.data(), 8};
    runShader(shader, inputs_, constants, nullptr, outputs_, kAllLanes);
    EXPECT_TRUE(same(lane(outputs_.targets[0], 0), {0, 0, 0, 0}));
    EXPECT_TRUE(same(lane(outputs_.targets[1], 3), {2, 2, 2, 2}));
}

// predicatedMoves with c0 = 0.
TEST_F(ShaderRun, PredicationChoosesLanesAndComponents)
{
    const ShaderProgram shader = predicatedMoves();
    // One lane each for all true, all false and alternating, then one for the edge cases: with c0
    // at 0, "greater than" holds for 2 but not for 0, NaN or -0, so lane 3 has p0 = (false, true,
    // false, false).
    const Float4 signs[] = {{1, 1, 1, 1}, {-1, -1, -1, -1}, {1, -1, 1, -1}, {0, 2, kNan, -0.0f}};
    for (unsigned l = 0; l < kShaderLanes; ++l)
        setLane(inputs_.v[0], l, signs[l]);
    setLanes(inputs_.v[1], {5, 6, 7, 8});
    run(shader);
    // oT0 takes v1 component by component where p0 is true and keeps -7 elsewhere, so lane 2 mixes
    // 5 and 7 with two marks.
    EXPECT_TRUE(same(lane(outputs_.texCoords[0], 0), {5, 6, 7, 8}));
    EXPECT_TRUE(same(lane(outputs_.texCoords[0], 1), {-7, -7, -7, -7}));
    EXPECT_TRUE(same(lane(outputs_.texCoords[0], 2), {5, -7, 7, -7}));
    EXPECT_TRUE(same(lane(outputs_.texCoords[0], 3), {-7, 6, -7, -7}));
    // oT1 depends on the inverse of p0.y alone, so each lane is written whole or not at all: lanes
    // 1 and 2 have p0.y false and take v1, lanes 0 and 3 keep the mark.
    EXPECT_TRUE(same(lane(outputs_.texCoords[1], 0), {-7, -7, -7, -7}));
    EXPECT_TRUE(same(lane(outputs_.texCoords[1], 1), {5, 6, 7, 8}));
    EXPECT_TRUE(same(lane(outputs_.texCoords[1], 2), {5, 6, 7, 8}));
    EXPECT_TRUE(same(lane(outputs_.texCoords[1], 3), {-7, -7, -7, -7}));
    EXPECT_TRUE(same(lane(outputs_.position, 0), {-7, -7, -7, -7}));  // never written, never touched
}

// setp_gt p0, v0, c0; (p0.x) setp_lt p0.xy, v0, c0; (p0.y) mov oT0, v0: the second setp reads p0.x as it was.
TEST_F(ShaderRun, PredicatedSetpReadsThePredicateBeforeIt)
{
    using namespace tokens;
    // With v0 = (1, -1, 0, 0) and c0 = 0 the first setp makes p0 = (true, false, false, false).
    // The second, allowed by p0.x, writes x = (1 < 0) = false and y = (-1 < 0) = true. If it
    // looked at p0.x again after writing it, y would stay false, the mov would be skipped and oT0
    // would still hold -7.
    const ShaderProgram shader = program(Tokens{
        vertexVersion(1),
        instruction(kDcl, 2), inputUsage(5, 0), destination(kInput, 0),
        instruction(kSetp, 3, 1), destination(kPredicate, 0), source(kInput, 0), source(kConst, 0),
        instruction(kSetp, 4, 4, true), destination(kPredicate, 0, 0x3), source(kInput, 0), source(kConst, 0),
        source(kPredicate, 0, 0x00),
        instruction(kMov, 3, 0, true), destination(kTexCrdOut, 0), source(kInput, 0), source(kPredicate, 0, 0x55),
        kEndToken,
    });
    setLanes(inputs_.v[0], {1, -1, 0, 0});
    run(shader);
    EXPECT_TRUE(same(lane(outputs_.texCoords[0], 0), {1, -1, 0, 0}));
}

TEST_F(ShaderRun, TexkillKillsLanesWithANegativeComponent)
{
    const ShaderProgram shader = program("ps_2_0\ndcl t0\ntexkill t0\nmov oC0, t0\n");
    // Lane 1 is negative in y and lane 3 in w, so all four components count. Lane 2 holds -0 and
    // NaN, neither of which is below zero, and survives.
    const Float4 coordinates[] = {{1, 1, 1, 1}, {1, -1, 1, 1}, {0, -0.0f, kNan, 0}, {1, 1, 1, -0.5f}};
    for (unsigned l = 0; l < kShaderLanes; ++l)
        setLane(inputs_.t[0], l, coordinates[l]);
    // Bit l stands for lane l, so 0b1010 is lanes 1 and 3.
    EXPECT_EQ(run(shader), 0b1010u);
    // Lane 3 is left out of the active mask 0b0111, so its negative w is not reported and just bit
    // 1 remains.
    EXPECT_EQ(run(shader, nullptr, 0b0111), 0b0010u);  // kills only among the active lanes
    EXPECT_TRUE(same(lane(outputs_.targets[0], 1), coordinates[1]));  // killed lanes still run
}

// Records what texld asks for and answers each lane with its coordinates scaled by the stage.
class RecordingSampler final : public ShaderSampler {
public:
    // One call serves all four lanes. Multiplying by the stage makes the result show both which
    // sampler was asked and which coordinates arrived; stage 0 would turn every finite coordinate
    // into zero, so programs checked this way use higher stages.
    void sample(std::uint32_t stage, TexldVariant variant, const LaneRegister& coordinates,
                LaneRegister& result) override
    {
        // Lane 1 alone is kept as a sample of the coordinates; the other lanes are checked through
        // the results.
        calls.push_back({stage, variant, lane(coordinates, 1)});
        for (unsigned k = 0; k < 4; ++k)
            for (unsigned l = 0; l < kShaderLanes; ++l)
                result.value[k][l] = coordinates.value[k][l] * float(stage);
    }

    struct Call {
        std::uint32_t stage;
        TexldVariant variant;
        Float4 laneOne;
    };
    std::vector<Call> calls;
};

TEST_F(ShaderRun, TexldSamplesThroughTheSamplerOncePerQuad)
{
    const ShaderProgram shader = program(R"(ps_2_0
        dcl t0
        dcl_2d s2
        dcl_cube s3
        texld r0, t0, s3
        mov r3, t0.wzyx
        texldp r1, r3, s2
        mov r4, -t0
        texldb r2, r4, s2
        mov oC0, r0
        add oC1, r1, r2
    )");
    // The lane number in x makes the lanes differ, so a mix-up between them would change the
    // results.
    for (unsigned l = 0; l < kShaderLanes; ++l)
        setLane(inputs_.t[0], l, {float(l), 1, 2, 3});
    RecordingSampler sampler;
    run(shader, &sampler);
    // ASSERT stops the test here, as the lines below index three calls and would read past the end
    // of a shorter list.
    ASSERT_EQ(sampler.calls.size(), 3u);
    EXPECT_EQ(sampler.calls[0].stage, 3u);
    EXPECT_EQ(sampler.calls[0].variant, TexldVariant::Plain);
    EXPECT_EQ(sampler.calls[1].stage, 2u);
    EXPECT_EQ(sampler.calls[1].variant, TexldVariant::Projected);
    // Lane 1 of t0 is (1, 1, 2, 3), reversed to (3, 2, 1, 1). It arrives undivided by w: the
    // projection, like the bias below, is left to the sampler and is announced by the variant.
    EXPECT_TRUE(same(sampler.calls[1].laneOne, {3, 2, 1, 1}));
    EXPECT_EQ(sampler.calls[2].variant, TexldVariant::Biased);
    EXPECT_TRUE(same(sampler.calls[2].laneOne, {-1, -1, -2, -3}));
    EXPECT_TRUE(same(lane(outputs_.targets[0], 2), {6, 3, 6, 9}));
    // In lane 2, r1 is (3, 2, 1, 2) times 2 and r2 is (-2, -1, -2, -3) times 2; (6, 4, 2, 4) plus
    // (-4, -2, -4, -6) gives (2, 2, -2, -2).
    EXPECT_TRUE(same(lane(outputs_.targets[1], 2), {2, 2, -2, -2}));
}

TEST_F(ShaderRun, TexldWithoutASamplerReadsAnUnboundTexture)
{
    const ShaderProgram shader = program("ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n");
    run(shader);
    // A null sampler gives opaque black, zero colour with w at 1, so even a missing texture writes
    // r0.
    EXPECT_TRUE(same(lane(outputs_.targets[0], 0), {0, 0, 0, 1}));
}

TEST_F(ShaderRun, ARunnerReadsTheInputsAndWritesTheOutputsOfEachRun)
{
    const ShaderProgram shader = program("ps_2_0\ndcl t0\nadd r0, t0, t0\nmov oC0, r0\n");
    const ShaderConstants constants{constants_.data(), std::uint32_t(constants_.size() / 4)};
    ShaderRunner runner(shader, constants, nullptr);
    auto other = std::make_unique<ShaderInputs>();
    auto otherOutputs = std::make_unique<ShaderOutputs>();
    setLanes(inputs_.t[0], {1, 2, 3, 4});
    setLanes(other->t[0], {5, 6, 7, 8});
    runner.run(inputs_, outputs_, kAllLanes);
    runner.run(*other, *otherOutputs, kAllLanes);
    // The same input object is changed between runs. A runner that held on to values from its
    // first run would give (2, 4, 6, 8) here instead of the doubled negatives.
    setLanes(inputs_.t[0], {-1, -2, -3, -4});
    runner.run(inputs_, outputs_, kAllLanes);
    // Checked after the third run, so it also shows that writing outputs_ again leaves the other
    // output object alone.
    EXPECT_TRUE(same(lane(otherOutputs->targets[0], 3), {10, 12, 14, 16}));
    EXPECT_TRUE(same(lane(outputs_.targets[0], 3), {-2, -4, -6, -8}));
}

// Each program reads a temporary, or components of one, before writing it; a later run of the same runner finds it
// at zero again.
TEST_F(ShaderRun, TemporariesStartAtZeroOnEveryRun)
{
    // Most rows end with the temporary holding something other than zero, which a second run would
    // pick up. In the first, a leftover r0 would give (2, 4, 6, 8). In the last, r2 and r3 are
    // filled after the matrix has read them as zero; if they kept t0, y and z would become 14 like
    // x, which is 1 + 4 + 9.
    const struct {
        const char* lines;
        Float4 expected;  // oC0, with t0 = (1, 2, 3, 4)
    } cases[] = {
        {"add r0, r0, t0\nmov oC0, r0", {1, 2, 3, 4}},
        {"mov r2.x, t0\nadd r1, r2, t0\nmov r2, t0\nmov oC0, r1", {2, 2, 3, 4}},
        {"mov r0.x, t0\nadd r0, r0, t0\nmov oC0, r0", {2, 2, 3, 4}},
        {"mov r0.xyz, t0\nmov r1, r0.w\nmov r0.w, t0\nmov oC0, r1", {0, 0, 0, 0}},
        // texkill names no register it writes.
        {"texkill t0\nadd r0, r0, t0\nmov oC0, r0", {1, 2, 3, 4}},
        // The matrix reads the two registers after the one named.
        {"mov r1, t0\nm3x3 r0.xyz, t0, r1\nmov r2, t0\nmov r3, t0\nmov r0.w, t0\nmov oC0, r0", {14, 0, 0, 4}},
    };
    setLanes(inputs_.t[0], {1, 2, 3, 4});
    const ShaderConstants constants{constants_.data(), std::uint32_t(constants_.size() / 4)};
    for (const auto& c : cases) {
        const ShaderProgram shader = program(std::string("ps_2_0\ndcl t0\n") + c.lines + "\n");
        ShaderRunner runner(shader, constants, nullptr);
        // The first run alone could pass on fresh storage; the repeats are what show the zeroing.
        for (int run = 0; run < 3; ++run) {
            EXPECT_EQ(runner.run(inputs_, outputs_, kAllLanes), 0U) << c.lines;
            EXPECT_TRUE(same(lane(outputs_.targets[0], 0), c.expected))
                << c.lines << " run " << run << ": " << text(lane(outputs_.targets[0], 0));
        }
    }
}

// A runner bound to other programs and constants runs as one made anew with them: the constants are spread again
// for each binding, and a program's temporaries zeroed as its own analysis says.
TEST_F(ShaderRun, ARunnerBoundAgainRunsAsANewRunner)
{
    // This program writes r1 before reading it and leaves a value there, which the next program's
    // first add would pick up if binding did not zero r1 for it.
    const ShaderProgram writes = program("ps_2_x\ndcl t0\nmov r1, c100\nmul r0, r1, t0\nmov oC0, r0\n");
    // r1 is read before it is written; the matrix reads c29 to c31.
    const ShaderProgram reads =
        program("ps_2_0\ndcl t0\nadd r1, r1, c2\nm3x3 r0.xyz, t0, c29\nmov r0.w, c2.x\nadd oC0, r0, r1\n");
    setLanes(inputs_.t[0], {1, 2, 3, 4});
    std::vector<float> first(constants_.size()), second(constants_.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        // The first set is positive throughout and the second negative, so constants left over
        // from an earlier binding can't pass for the right ones.
        first[i] = float(i % 7) + 0.5f;
        second[i] = -float(i % 5) - 0.25f;
    }
    // The returned view points into the vector, which must outlive its use and not be resized
    // meanwhile.
    const auto constantsOf = [](const std::vector<float>& values) {
        return ShaderConstants{values.data(), std::uint32_t(values.size() / 4)};
    };
    // The first entry repeats the constructor's binding. After that each step changes one thing,
    // the constants or the program, so a failing index tells which kind of rebinding went wrong.
    const struct {
        const ShaderProgram* program;
        const std::vector<float>* constants;
    } bindings[] = {{&writes, &first}, {&writes, &second}, {&reads, &second}, {&reads, &first}, {&writes, &first}};
    ShaderRunner runner(writes, constantsOf(first), nullptr);
    for (std::size_t i = 0; i < std::size(bindings); ++i) {
        const ShaderConstants constants = constantsOf(*bindings[i].constants);
        runner.bind(*bindings[i].program, constants);
        auto expected = std::make_unique<ShaderOutputs>();
        // runShader does a complete run of its own, giving the reference for the reused runner.
        runShader(*bindings[i].program, inputs_, constants, nullptr, *expected, kAllLanes);
        runner.run(inputs_, outputs_, kAllLanes);
        for (unsigned l = 0; l < kShaderLanes; ++l)
            EXPECT_TRUE(same(lane(outputs_.targets[0], l), lane(expected->targets[0], l)))
                << "binding " << i << ", lane " << l << ": " << text(lane(outputs_.targets[0], l));
    }
}


// A batch runs each of its groups as a runner of four lanes runs them alone: the steps over all lanes, and the
// instructions taken a group at a time (texld, texkill, relative reads, predication, the scalar ones).
TEST_F(ShaderRun, ABatchRunsEachGroupAsARunOfItsOwn)
{
    const ShaderProgram programs[] = {
        program(R"(ps_2_x
            def c3, 0.5, -2, 0, 1
            dcl t0
            dcl t1
            dcl_2d s2
            texld r0, t0, s2
            texld r6, r0, s2
            mad_sat r1, r0, -t1.yzwx, c3
            dp3 r2.x, r1, t1
            max r1.w, r2.x, -t0.x
            cmp r3, t0, r1, -r1
            rcp r4, t1.x
            frc r5, t0
            texkill t1
            mul r6, r6, c3.y
            mov oC0, r3
            mov oC1, r4
            add oC2, r5, r6
            dp4 oDepth, r1, c3
        )"),
        program(R"(vs_2_0
            dcl_texcoord v0
            dcl_texcoord1 v1
            mova a0.x, v0.x
            mov oT0, c[a0.x+2]
            slt r0, v1, v0
            nrm r1.xyz, v1
            mov oT1, r0
            mov oPos, r1
        )"),
        predicatedMoves(),
    };
    // Eleven values from -1.5 to 2.25, repeating out of step with the four components, so
    // neighbouring registers differ.
    for (std::uint32_t i = 0; i < constants_.size(); ++i)
        constants_[i] = float(i % 11) * 0.375f - 1.5f;
    const ShaderConstants constants{constants_.data(), std::uint32_t(constants_.size() / 4)};
    auto batchInputs = std::make_unique<LaneInputs<kBatchLanes>>();
    // Fills registers with repeatable values of both signs; seed is a copy that keeps counting
    // across lanes, components and registers. The cast to int comes before the subtraction because
    // an unsigned value would wrap. For v0.x in lane 2 the seed is 3: (21 + 26) % 23 = 1, then (1
    // - 9) * 0.625 + 0 = -5, which makes the relative read reach for c-3 and get zero.
    const auto fill = [](auto& registers, std::uint32_t seed) {
        for (auto& reg : registers)
            for (unsigned k = 0; k < 4; ++k)
                for (unsigned l = 0; l < kBatchLanes; ++l, ++seed)
                    reg.value[k][l] = float(int((seed * 7 + k * 5 + l * 13) % 23) - 9) * 0.625f + float(seed % 3);
    };
    fill(batchInputs->v, 1);
    fill(batchInputs->t, 5);
    for (const ShaderProgram& shader : programs) {
        // Besides the full batch, smaller counts check that a partly filled one works; killed and
        // the outputs are compared for the groups that ran.
        for (const std::uint32_t groups : {kBatchQuads, 3U, 2U, 1U}) {
            // New recorders for each count, so both call lists start empty and can be compared at
            // the end.
            RecordingSampler sampler, batchSampler;
            auto batchOutputs = std::make_unique<LaneOutputs<kBatchLanes>>();
            BatchRunner batch(shader, constants, &batchSampler);
            std::uint32_t killed[kBatchQuads] = {};
            batch.run(*batchInputs, *batchOutputs, groups, killed);
            ShaderRunner runner(shader, constants, &sampler);
            for (std::uint32_t group = 0; group < groups; ++group) {
                // A group's four lanes lie side by side within each component row, so group 2
                // starts at lane 8. sizeof to.value[k] limits the copy to one group's floats.
                const auto groupOf = [group](const auto& from, LaneRegister& to) {
                    for (unsigned k = 0; k < 4; ++k)
                        std::memcpy(to.value[k], from.value[k] + group * kShaderLanes, sizeof to.value[k]);
                };
                for (unsigned r = 0; r < kVertexInputRegisters; ++r)
                    groupOf(batchInputs->v[r], inputs_.v[r]);
                for (unsigned r = 0; r < kTexCoordRegisters; ++r)
                    groupOf(batchInputs->t[r], inputs_.t[r]);
                auto expected = std::make_unique<ShaderOutputs>();
                EXPECT_EQ(killed[group], runner.run(inputs_, *expected, kAllLanes)) << "group " << group;
                auto actual = std::make_unique<ShaderOutputs>();
                groupOf(batchOutputs->position, actual->position);
                groupOf(batchOutputs->depth, actual->depth);
                for (unsigned r = 0; r < kTexCoordRegisters; ++r)
                    groupOf(batchOutputs->texCoords[r], actual->texCoords[r]);
                for (unsigned r = 0; r < kTargetOutputs; ++r)
                    groupOf(batchOutputs->targets[r], actual->targets[r]);
                // These cover the outputs that the three programs write: position and two texture
                // coordinates for the vertex programs, depth and three targets for the pixel
                // program. A program that writes another register needs it added here.
                const std::pair<const LaneRegister*, const LaneRegister*> compared[] = {
                    {&actual->position, &expected->position}, {&actual->depth, &expected->depth},
                    {&actual->texCoords[0], &expected->texCoords[0]}, {&actual->texCoords[1], &expected->texCoords[1]},
                    {&actual->targets[0], &expected->targets[0]}, {&actual->targets[1], &expected->targets[1]},
                    {&actual->targets[2], &expected->targets[2]}};
                for (const auto& [got, want] : compared)
                    for (unsigned l = 0; l < kShaderLanes; ++l)
                        EXPECT_TRUE(same(lane(*got, l), lane(*want, l)))
                            << "group " << group << " of " << groups << ", register " << (got - &actual->position)
                            << ", lane " << l << ": " << text(lane(*got, l)) << "against " << text(lane(*want, l));
            }
            // Each texld asks the sampler once per group in either runner, so the first program's
            // two texlds over three groups make six calls on both sides.
            EXPECT_EQ(batchSampler.calls.size(), sampler.calls.size());
        }
    }
}

// A runner bound to a program that reads p0 after one that set it finds p0 zero, as a new runner would.
TEST_F(ShaderRun, ARunnerBoundAgainStartsThePredicateAtZero)
{
    using namespace tokens;
    // setp_gt p0, v0, c0: every component true for v0 above c0.
    const ShaderProgram sets = program(Tokens{
        vertexVersion(1),
        instruction(kDcl, 2), inputUsage(5, 0), destination(kInput, 0),
        instruction(kSetp, 3, 1), destination(kPredicate, 0), source(kInput, 0), source(kConst, 0),
        kEndToken,
    });
    // mov oT0, c0; (p0.y) mov oT0, v1: p0 read, never written.
    const ShaderProgram reads = program(Tokens{
        vertexVersion(1),
        instruction(kDcl, 2), inputUsage(5, 1), destination(kInput, 1),
        instruction(kMov, 2), destination(kTexCrdOut, 0), source(kConst, 0),
        instruction(kMov, 3, 0, true), destination(kTexCrdOut, 0), source(kInput, 1), source(kPredicate, 0, 0x55),
        kEndToken,
    });
    // 100 exceeds each component of c0, so the first program leaves p0 true in all components and
    // lanes.
    setLanes(inputs_.v[0], {100, 100, 100, 100});
    setLanes(inputs_.v[1], {5, 6, 7, 8});
    setConstant(0, {1, 2, 3, 4});
    const ShaderConstants constants{constants_.data(), std::uint32_t(constants_.size() / 4)};
    ShaderRunner runner(sets, constants, nullptr);
    runner.run(inputs_, outputs_, kAllLanes);
    runner.bind(reads, constants);
    runner.run(inputs_, outputs_, kAllLanes);
    // With p0.y at zero the predicated mov is skipped and oT0 keeps c0. A predicate left over from
    // the first program would let v1 through and give (5, 6, 7, 8).
    EXPECT_TRUE(same(lane(outputs_.texCoords[0], 2), {1, 2, 3, 4})) << text(lane(outputs_.texCoords[0], 2));
}

}
}
