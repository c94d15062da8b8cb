// The legaliser's rules on small programs, the address register's reuse, and the depth limit.
#include "quelt3d/shaders/Disassembler.h"
#include "quelt3d/shaders/Legaliser.h"
#include "quelt3d/shaders/VuldFormat.h"
#include "quelt3d/shaders/tests/TestPrograms.h"
#include "quelt3d/shaders/tests/VuldInterpreter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace quelt3d::shaders;
using namespace quelt3d::shaders::testing;

// Assembles small programs, legalises them under chosen flags and compares the printed result with
// the expected instructions. The helper legalised turns the three outcomes, failure, no change and
// a new program, into one string, so a table row can expect any of them. Other tests call
// LegaliseProgram directly, to patch bytes that go in, to run both programs in the interpreter, or
// to look at the raised code. Legalisation works in repeated passes until one finds nothing to
// change, which is why some expected texts show several rules applied in turn.
constexpr std::uint8_t V = vertexProgram, F = fragmentProgram;

// The legalised program's instructions as text, "unchanged" or "failed".
std::string legalised(const std::string& text, std::uint8_t type, std::uint64_t flags, LegaliseOptions options = {})
{
    const std::vector<std::uint8_t> program = assembled(text, type);
    std::vector<std::uint8_t> output;
    if (!LegaliseProgram(program.data(), program.size(), flags, output, options))
        return "failed";
    // Success with an empty output means that no rule applied and the input can be used as it is.
    if (output.empty())
        return "unchanged";
    const std::unique_ptr<char[]> printed(Disassemble(output.data(), output.size(), false));
    const std::string all = printed.get();
    // Cuts off the heading line, so the expected texts hold instructions alone.
    return all.substr(all.find('\n') + 1);
}

// flags selects the rules that may run. Most rows set a single rule, so that another one cannot
// hide or change its effect.
struct RuleCase {
    const char* name;
    std::uint8_t type;
    std::uint64_t flags;
    const char* text;
    const char* expected;
};

// Many results follow from simple identities. seq becomes two sge with the operands exchanged, and
// their min is 1 just where both hold, which means equal; sne takes the max of two slt in the same
// way. A square root is the reciprocal root of a reciprocal. Where an instruction would overwrite
// a component that it still has to read, as in rcp vt0.xy, vt0.yxzw, the parts go to a scratch
// register first and are moved afterwards; with .xzzz nothing needed is lost, so no scratch
// register appears.
TEST(LegaliseProgram, RewritesByTheFirstRuleThatApplies)
{
    using namespace legalise;
    // Capital letters in the expected texts mark registers that the legaliser adds: vT and fT for
    // scratch values, vC and fC for constants, vA for the address. Component x of the added
    // constant is 0 and y is 1, as the rows for neg and sat show. An m34 at fc4 reads rows fc4,
    // fc5 and fc6. In the swizzle rows .zxyw is left alone while .yxzw and .xzyw are gathered one
    // component at a time.
    const RuleCase cases[] = {
        {"div", F, divide, "mov ft1, v0\ndiv ft0, ft1, fc0\nmov oc, ft0",
            "mov ft1, v0\nrcp fT0, fc0\nmul ft0, ft1, fT0\nmov oc, ft0\n"},
        {"seq under the strict word", V, vertexFlags | strictVertex, "seq vt0, va0, vc0\nmov op, vt0",
            "sge vT0, va0, vc0\nsge vT1, vc0, va0\nmin vt0, vT0, vT1\nmov op, vt0\n"},
        {"seq otherwise", V, vertexFlags, "seq vt0, va0, vc0\nmov op, vt0", "unchanged"},
        {"sne", V, compareEqual, "sne op, va0, vc0", "slt vT0, va0, vc0\nslt vT1, vc0, va0\nmax op, vT0, vT1\n"},
        {"nothing to do", F, fragmentFlags | strictFragment, "tex ft0, v0, fs0 <2d>\nmov oc, ft0", "unchanged"},
        {"matrix rows", F, matrices, "m34 ft0.xyz, v0, fc4\nmov oc, ft0.xyzz",
            "dp4 fT0.x, v0, fc4\ndp4 fT0.y, v0, fc5\ndp4 fT0.z, v0, fc6\nmov ft0.xyz, fT0.xyzz\nmov oc, ft0.xyzz\n"},
        {"matrix mask", V, vertexFlags, "m44 vt0.xy, va0, vc[va1.x+4]\nmov op, vt0.xyyy",
            "mov vA0.x, va1.xxxx\ndp4 vT1.x, va0, vc[vA0.x+4]\ndp4 vT1.y, va0, vc[vA0.x+5]\n"
            "dp4 vT1.z, va0, vc[vA0.x+6]\ndp4 vT1.w, va0, vc[vA0.x+7]\nmov vt0.xy, vT1\nmov op, vt0.xyyy\n"},
        {"matrix into its own rows", V, matrixAliasing,
            "mov vt0, va0\nmov vt1, va1\nmov vt2, va2\nm33 vt1.xyz, va3, vt0\nmov op, vt1",
            "mov vt0, va0\nmov vt1, va1\nmov vt2, va2\nm33 vT0.xyz, va3, vt0.xyzw\nmov vt1.xyz, vT0\nmov op, vt1\n"},
        {"normalise", F, normalise, "nrm ft0.xyz, v0\nmov oc, ft0.xyzz",
            "dp3 fT0.x, v0, v0\nrsq fT0.x, fT0.xxxx\nmul ft0.xyz, fT0.xxxx, v0\nmov oc, ft0.xyzz\n"},
        {"normalise in place", V, vertexFlags, "mov vt0, va0\nnrm vt0.xyz, vt0\nmov op, vt0",
            "mov vt0, va0\nnrm vT0.xyz, vt0\nmov vt0.xyz, vT0.xyzz\nmov op, vt0\n"},
        {"saturate", V, saturate, "sat op, va0",
            "mov vT0, vC0.yyyy\nmin vT0, va0, vT0\nmax op, vT0, vC0.xxxx\n"},
        {"negate", V, negate, "neg op, va0.yyyy", "sub op, vC0.xxxx, va0.yyyy\n"},
        {"square root", V, squareRoot, "sqt op.xz, va0", "rcp vT0.xz, va0\nrsq op.xz, vT0\n"},
        {"scalar sources", V, replicateScalar, "pow op.yw, va0.xyzw, vc0.wzyx",
            "pow op.y, va0.yyyy, vc0.zzzz\npow op.w, va0.wwww, vc0.xxxx\n"},
        {"scalar sources over their own register", V, replicateScalar,
            "mov vt0, va0\nrcp vt0.xy, vt0.yxzw\nmov op, vt0",
            "mov vt0, va0\nrcp vT0.x, vt0.yyyy\nrcp vT0.y, vt0.xxxx\nmov vt0.xy, vT0\nmov op, vt0\n"},
        {"scalar sources, harmless overlap", V, replicateScalar, "mov vt0, va0\nrcp vt0.xy, vt0.xzzz\nmov op, vt0",
            "mov vt0, va0\nrcp vt0.x, vt0.xxxx\nrcp vt0.y, vt0.zzzz\nmov op, vt0\n"},
        {"kil", F, legalise::kill, "kil v0.yyyy\nmov oc, v0", "mov fT0, v0.yyyy\nkil fT0.xxxx\nmov oc, v0\n"},
        {"two attributes", V, twoAttributes, "add op, va0, va1.yyyy", "mov vT0, va0\nadd op, vT0, va1.yyyy\n"},
        {"two varyings", F, twoVaryings, "mul oc, v0.zzzz, v1", "mov fT0, v0.zzzz\nmul oc, fT0, v1\n"},
        {"output", F, outputViaScratch, "mov ft0, v0\nadd oc, ft0, v0", "mov ft0, v0\nadd fT0, ft0, v0\nmov oc, fT0\n"},
        {"output by a plain move", F, outputViaScratch, "mov ft0, v0\nmov oc.xyzw, ft0.xyzw", "unchanged"},
        {"output through a swizzle", F, outputViaScratch, "mov oc, v0.yyyy", "mov fT0, v0.yyyy\nmov oc, fT0\n"},
        {"indirect first source", V, indirectFirst | throughAddress, "add op, vc[va0.x], va1",
            "mov vA0.x, va0.xxxx\nmov vT1, vc[vA0.x+0]\nadd op, vT1, va1\n"},
        {"pow over its exponent", V, powerAliasing, "mov vt0, va0\npow vt0, va1, vt0\nmov op, vt0",
            "mov vt0, va0\npow vT0, va1, vt0\nmov vt0, vT0\nmov op, vt0\n"},
        {"crs swizzled", V, swizzledCross, "crs vt0.xyz, va0.yzxw, va1\nmov op, vt0.xyzz",
            "mov vT0, va0.yzxw\ncrs vt0.xyz, vT0, va1\nmov op, vt0.xyzz\n"},
        {"crs over a source", V, crossAliasing, "mov vt0, va0\ncrs vt0.xyz, va1, vt0\nmov op, vt0",
            "mov vt0, va0\ncrs vT0.xyz, va1, vt0\nmov vt0.xyz, vT0\nmov op, vt0\n"},
        {"dxt1", F, dxt1Texture, "tex ft0.xyw, v0, fs1 <dxt1>\nmov oc, ft0.xyww",
            "tex fT0, v0, fs1 <dxt1, 2d, nearest, mipnone, clamp>\nmov fT0.w, fC0.yyyy\nmov ft0.xyw, fT0\n"
            "mov oc, ft0.xyww\n"},
        {"one channel", F, channelTexture, "tex ft0.xyw, v0, fs1 <2d>\nmov oc, ft0.xyww", "unchanged"},
        {"masked texture read", F, maskedTexture, "tex ft0.xy, v0, fs0 <2d>\nmov oc, ft0.xyyy",
            "tex fT0, v0, fs0 <2d, nearest, mipnone, clamp>\nmov ft0.xy, fT0\nmov oc, ft0.xyyy\n"},
        {"swizzled coordinate", F, swizzledTexture, "tex ft0, v0.yxzw, fs0 <2d>\nmov oc, ft0",
            "mov fT0, v0.yxzw\ntex ft0, fT0, fs0 <2d, nearest, mipnone, clamp>\nmov oc, ft0\n"},
        {"constant coordinate", F, constantTexture, "tex ft0, fc3, fs0 <2d>\nmov oc, ft0",
            "mov fT0, fc3\ntex ft0, fT0, fs0 <2d, nearest, mipnone, clamp>\nmov oc, ft0\n"},
        {"swizzle merged", F, swizzles, "mov ft0.x, v0.yxzw\nmov oc, ft0.xxxx",
            "mov ft0.x, v0.yyyy\nmov oc, ft0.xxxx\n"},
        {"swizzle gathered", F, swizzles, "add oc, v0.yxzw, v1.zxyw",
            "mov fT0.x, v0.yyyy\nmov fT0.y, v0.xxxx\nmov fT0.z, v0.zzzz\nmov fT0.w, v0.wwww\nadd oc, fT0, v1.zxyw\n"},
        {"both swizzles gathered, one a pass", F, swizzles, "add oc, v0.yxzw, v1.xzyw",
            "mov fT0.x, v0.yyyy\nmov fT0.y, v0.xxxx\nmov fT0.z, v0.zzzz\nmov fT0.w, v0.wwww\n"
            "mov fT1.x, v1.xxxx\nmov fT1.y, v1.zzzz\nmov fT1.z, v1.yyyy\nmov fT1.w, v1.wwww\nadd oc, fT0, fT1\n"},
        {"swizzle of a 2D coordinate", F, swizzles, "tex ft0, v0.xyxy, fs0 <2d>\nmov oc, ft0",
            "tex ft0, v0, fs0 <2d, nearest, mipnone, clamp>\nmov oc, ft0\n"},
    };
    for (const RuleCase& c : cases)
        EXPECT_EQ(legalised(c.text, c.type, c.flags), c.expected) << c.name;
}

TEST(LegaliseProgram, OneChannelSamplersClearTheMissingChannels)
{
    std::vector<std::uint8_t> program = assembled("tex ft0.xyw, v0, fs1 <2d>\nmov oc, ft0.xyww", F);
    // Byte 21 holds the format and the dimension together. Since 2d is 0 in the dimension half,
    // writing the whole byte changes just the format, which the text form then prints as a
    // question mark.
    program[at(0, 21)] = formatOneChannel;
    std::vector<std::uint8_t> output;
    ASSERT_TRUE(LegaliseProgram(program.data(), program.size(), legalise::channelTexture, output));
    const std::unique_ptr<char[]> printed(Disassemble(output.data(), output.size(), false));
    // x holds the one channel and stays. Of the others the mask has y and w, but just y is set to
    // 0; z is not cleared because the instruction never wrote it.
    EXPECT_STREQ(printed.get(),
        "//fragment program (vuld 1)\ntex ft0.xyw, v0, fs1 <?, 2d, nearest, mipnone, clamp>\nmov ft0.y, fC0.xxxx\n"
        "mov oc, ft0.xyww\n");
    // The texture read stays in the program with the same format, so this bit is what tells it
    // from one that has not been rewritten yet.
    EXPECT_EQ(output[at(0, 22)] & specialLegalised, specialLegalised);
}

TEST(LegaliseProgram, LoadsTheAddressRegisterOnceUntilItsSourceIsWritten)
{
    // The first load of vt0.x serves three reads. Writing vt0.y in between does not disturb it,
    // because the load depends on x alone. Writing vt0.x makes it stale and forces a reload, and
    // the last indirect read uses vt0.y, another component, so it needs a load of its own.
    const char* text =
        "mov vt0, va7\n"
        "add vt1, va0, vc[vt0.x+1]\n"
        "add vt2, va1, vc[vt0.x+2]\n"
        "mov vt0.y, va6\n"
        "add vt2, vt2, vc[vt0.x+3]\n"
        "mov vt0.x, va6\n"
        "add vt1, vt1, vc[vt0.x]\n"
        "add vt1, vt1, vc[vt0.y]\n"
        "add op, vt1, vt2\n";
    EXPECT_EQ(legalised(text, V, legalise::throughAddress),
        "mov vt0, va7\n"
        "mov vA0.x, vt0.xxxx\n"
        "add vt1, va0, vc[vA0.x+1]\n"
        "add vt2, va1, vc[vA0.x+2]\n"
        "mov vt0.y, va6\n"
        "add vt2, vt2, vc[vA0.x+3]\n"
        "mov vt0.x, va6\n"
        "mov vA0.x, vt0.xxxx\n"
        "add vt1, vt1, vc[vA0.x+0]\n"
        "mov vA0.x, vt0.yyyy\n"
        "add vt1, vt1, vc[vA0.x+0]\n"
        "add op, vt1, vt2\n");

    // The reloaded index reads other constants, as the original does.
    const std::vector<std::uint8_t> program = assembled(text, V);
    std::vector<std::uint8_t> output;
    ASSERT_TRUE(LegaliseProgram(program.data(), program.size(), legalise::vertexFlags, output));
    VuldMachine original;
    // Constants differ from register to register, so reading from a wrong index changes the sum.
    for (int i = 0; i < 128; ++i)
        original.constants[i] = {double(i), double(2 * i), 0.5, double(-i)};
    // vt0.x is 3 at first, so the early reads take constants 4, 5 and 6. After va6 is moved in,
    // vt0.x is 9 and vt0.y is 2, so the last two take constants 9 and 2. A stale address would
    // read constant 3 instead.
    original.attributes[7] = {3, 1, 4, 1};
    original.attributes[6] = {9, 2, 6, 5};
    // Copied before the first run, so that both programs start from the same registers.
    VuldMachine after = original;
    ASSERT_TRUE(RunVuld(program.data(), program.size(), original));
    ASSERT_TRUE(RunVuld(output.data(), output.size(), after));
    // Exact equality is expected, since loading the index through another register does not alter
    // the arithmetic.
    EXPECT_EQ(original.output, after.output);
}

TEST(LegaliseProgram, FailsWhenAPassAtDepthEightWouldBeNeeded)
{
    // Gathered swizzle, output through a scratch register, per-component square roots, their
    // reciprocal form and its per-component square roots: five passes.
    const char* text = "sqt oc, v0.yxzw";
    // The strict word is needed as well as the ordinary one, so that all the rules in the chain
    // are active.
    const std::uint64_t flags = legalise::fragmentFlags | legalise::strictFragment;
    int passes = 0;
    LegaliseOptions options;
    // The counter is written through this pointer, so passes must live as long as the options that
    // refer to it. Each check of the count has to follow directly after the call it belongs to.
    options.passes = &passes;
    EXPECT_NE(legalised(text, F, flags, options), "failed");
    // Counts the passes that changed something. The final one, which finds nothing, is not
    // included: five changes starting at depth 0 use depths 0 to 4, and the closing pass runs at
    // 5.
    EXPECT_EQ(passes, 5);
    options.depth = 2;  // the last pass, finding nothing to change, runs at depth 7
    EXPECT_NE(legalised(text, F, flags, options), "failed");
    // Now the five changing passes take depths 3 to 7, and the closing pass would fall on depth 8,
    // so the whole call fails even though the rewriting itself is done.
    options.depth = 3;
    EXPECT_EQ(legalised(text, F, flags, options), "failed");
    // Starting at the limit fails at once, even for a program that has nothing to rewrite.
    options.depth = 8;
    EXPECT_EQ(legalised("mov oc, v0", F, flags, options), "failed");
}

TEST(LegaliseProgram, RaisesValidationFailuresOnlyWhenAsked)
{
    // Rows through the address register beyond the offset range fail the rewrite itself.
    const std::vector<std::uint8_t> rows = assembled("m44 vt0.xy, va0, vc[va1.x+126]\nmov op, vt0.xyyy", V);
    std::vector<std::uint8_t> output;
    // The split rows would need offsets 126 to 129, and 127 is the largest. The call reports false
    // and leaves the output empty, so no partly rewritten program gets out.
    EXPECT_FALSE(LegaliseProgram(rows.data(), rows.size(), legalise::vertexFlags, output));
    EXPECT_TRUE(output.empty());

    // Reading a component of a vertex temporary that a merged swizzle reaches but nothing wrote.
    const std::vector<std::uint8_t> program = assembled("mov vt0.xw, va0\nadd op.xw, va1, vt0.xwxw", V);
    LegaliseOptions raise;
    raise.raiseValidation = true;
    // Without raiseValidation the same failure is just a false result, and the caller does not
    // learn the code.
    EXPECT_FALSE(LegaliseProgram(program.data(), program.size(), legalise::swizzles, output));
    // Starts at 0, so if nothing is thrown the comparison below fails instead of passing by
    // accident.
    int code = 0;
    try {
        // With raiseValidation set, the validation code itself is thrown as a plain int, so a
        // caller that sets it must catch int.
        LegaliseProgram(program.data(), program.size(), legalise::swizzles, output, raise);
    } catch (int raised) {
        code = raised;
    }
    EXPECT_EQ(code, 3648);
}

}
