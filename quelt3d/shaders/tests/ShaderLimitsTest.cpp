// Measuring translated streams and checking them against the limits of shader model 2.0 and 2.x.
#include "quelt3d/shaders/ShaderBuilderD3D9.h"
#include "quelt3d/shaders/VuldFormat.h"
#include "quelt3d/shaders/tests/SoftwareDeviceTest.h"
#include "quelt3d/shaders/tests/TestPrograms.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace quelt3d::shaders;
using namespace quelt3d::shaders::testing;

// Translates small Vuld programs and compares the size of the resulting streams with what shader
// models 2.0 and 2.x allow. The fixture's check takes a program from text to limit code: it
// assembles, analyses, translates, measures and, when the stream is within the limits, has the
// device create the shader. The first two tests go through it, one for limit codes and one for
// exact counts. The last test leaves translation out and hands made-up measures to
// FirstLimitExcess, which pins down the bounds and the order in which they are reported.
class ShaderLimits : public SoftwareDeviceTest {
protected:
    // Translates `text`; the limit code (0 within the limits), -1 when the translation fails.
    int check(const std::string& text, std::uint8_t type, bool strict, ShaderMeasure* measure = nullptr)
    {
        ShaderBuilderD3D9 builder(strict, false);
        builder.setDevice(*device_);
        const std::vector<std::uint8_t> program = assembled(text, type);
        ProgramUsage usage{};
        AnalyzeProgram(program.data(), program.size(), usage);
        if (!builder.translate(type, program.data(), program.size(), usage))
            return -1;
        // Measured while the builder still holds the stream, since takeShader further down gives
        // the shader away.
        if (measure)
            *measure = builder.measure();
        VuldError error;
        const bool within = builder.checkLimits(error, type == vertexProgram);
        // The return value and the code have to tell the same story: true with 0, false with
        // anything else.
        EXPECT_EQ(within, error.code == 0);
        EXPECT_EQ(error.shaderType, type);
        // Streams over a limit are not offered to the device; those within must be accepted by it.
        if (within) {
            EXPECT_NE(builder.takeShader(), nullptr) << text;
        }
        return error.code;
    }

};

// Joins `first`, `times` copies of `line` and `last`. The callers put the line breaks in `first`
// and `line`; a count of 0 leaves just the two ends.
std::string repeated(const std::string& first, const std::string& line, int times, const std::string& last)
{
    std::string text = first;
    for (int i = 0; i < times; ++i)
        text += line;
    return text + last;
}

// A chain of `reads` texture reads, each reading at the coordinates the one before read.
std::string dependentReads(int reads)
{
    // For reads = 3 this gives ft0 from v0, ft1 from ft0 and ft2 from ft1, then mov oc, ft2. The
    // first read depends on nothing, so a chain of 4 measures 3 dependent reads, which 2.0 still
    // takes, and a chain of 5 measures 4, which it does not.
    std::string text = "tex ft0, v0, fs0 <2d>\n";
    for (int i = 1; i < reads; ++i)
        text += "tex ft" + std::to_string(i) + ", ft" + std::to_string(i - 1) + ", fs0 <2d>\n";
    return text + "mov oc, ft" + std::to_string(reads - 1);
}

TEST_F(ShaderLimits, TranslatedProgramsAreCheckedAgainstTheirModel)
{
    // Two movs and 94 adds make 96 slots. That is just what a 2.0 pixel shader holds in total, 64
    // arithmetic and 32 texture, so the arithmetic share is what gives out.
    const std::string arithmetic96 = repeated("mov ft0, v0\n", "add ft0, ft0, v0\n", 94, "mov oc, ft0");
    // One add more makes 97 slots, and the total is reported ahead of the arithmetic share.
    const std::string arithmetic97 = repeated("mov ft0, v0\n", "add ft0, ft0, v0\n", 95, "mov oc, ft0");
    // 33 reads and a mov take 34 slots, well under the total, which leaves the limit of 32 texture
    // slots as the one exceeded.
    const std::string texture33 = repeated("", "tex ft0, v0, fs0 <2d>\n", 33, "mov oc, ft0");
    struct Case {
        const char* name;
        std::string text;
        std::uint8_t type;
        int strict;  // code under the 2.0 model
        int extended;  // under 2.x
    };
    const Case cases[] = {
        {"97 pixel slots", arithmetic97, fragmentProgram, vuldErrors::instructionSlots, 0},
        {"96 pixel slots, all arithmetic", arithmetic96, fragmentProgram, vuldErrors::arithmeticSlots, 0},
        {"33 texture reads", texture33, fragmentProgram, vuldErrors::textureSlots, 0},
        {"4 texture reads in a chain", dependentReads(4), fragmentProgram, 0, 0},
        {"5 texture reads in a chain", dependentReads(5), fragmentProgram, vuldErrors::dependentReads, 0},
        {"a vertex program of every kind of rewrite",
            "mov vt0, va7\nm44 vt1, va0, vc[vt0.x+4]\nsin vt2.xy, vt1.zwzw\nsge vt3, vt1, vc0\nm34 vt4.xyz, vt3, vc8\n"
            "div vt5, vt4.xyzz, vc1\nsat v0, vt5\nnrm vt6.xyz, vt1\nadd op, vt6.xyzz, vt2.xyyy",
            vertexProgram, 0, 0},
        {"a program using its eighth temporary", "mov vt7, va0\nsin vt6.xy, vt7\nslt vt5, vt6, vt7\nadd op, vt5, vt7",
            vertexProgram, 0, 0},
        {"", "mov ft7, v0\nsin ft6.xy, ft7\nseq ft5, ft6, ft7\nadd oc, ft5, ft7", fragmentProgram, 0, 0},
    };
    // Both models run for every row, because the translation itself differs between them, not just
    // the limits.
    for (const Case& c : cases) {
        EXPECT_EQ(check(c.text, c.type, true), c.strict) << c.name;
        EXPECT_EQ(check(c.text, c.type, false), c.extended) << c.name;
    }
}

TEST_F(ShaderLimits, MeasuresSlotsAndRegisters)
{
    ShaderMeasure sine;
    ASSERT_EQ(check("sin vt0.xy, va0\nmov op, vt0", vertexProgram, true, &sine), 0);
    // mad, frc, mad; sincos (8) and mov per component; the output's mov and the position's mad.
    EXPECT_EQ(sine.slots, 3u + 2 * 9 + 2);
    EXPECT_EQ(sine.arithmetic, sine.slots);
    EXPECT_EQ(sine.texture, 0u);
    // c132 is used by the closing mad on the position; the constants for the sine end below it, at
    // c131.
    EXPECT_EQ(sine.highestConstant, 132);
    // r0 is vt0, r1 holds the output, and r2 and r3 are scratch for the sine.
    EXPECT_EQ(sine.highestTemporary, 3);
    // -1 means that no texture coordinate register was read; 0 would mean t0.
    EXPECT_EQ(sine.highestTexCoord, -1);

    ShaderMeasure pixel;
    ASSERT_EQ(check("kil v3.xxxx\ntex ft0, v5, fs2 <2d>\ntex ft1, ft0, fs2 <2d>\nmov oc, ft1", fragmentProgram, false,
                  &pixel),
        0);
    // mov and texkill (2 texture slots), two texld, the output's mov.
    EXPECT_EQ(pixel.arithmetic, 2u);
    // texkill counts 2 and each texld 1, so 2 + 1 + 1 = 4.
    EXPECT_EQ(pixel.texture, 4u);
    // The highest register read counts, not how many: v3 and v5 give 5.
    EXPECT_EQ(pixel.highestTexCoord, 5);
    // c28 is the translator's own constant, which follows the program's c0 to c27.
    EXPECT_EQ(pixel.highestConstant, 28);
    // The second tex takes its coordinates from ft0, which the first one wrote; that is the single
    // link.
    EXPECT_EQ(pixel.dependentReads, 1u);
}

TEST(ShaderLimitTable, ReportsTheFirstExcessInOrder)
{
    // A starting point inside every 2.0 limit, so whatever code a row reports comes from its own
    // change.
    ShaderMeasure within;
    within.slots = 10;
    within.arithmetic = 8;
    within.texture = 2;
    within.highestConstant = 31;
    within.highestTemporary = 12;
    within.highestTexCoord = 8;
    within.dependentReads = 3;
    using Change = std::function<void(ShaderMeasure&)>;
    struct Case {
        const char* name;
        bool vertex;
        Change change;
        int code;
    };
    // Two rows break two limits at once to fix the order: 97 slots of arithmetic report the slots,
    // and coordinate 9 with temporary 13 reports the coordinate. The others move one field past
    // its bound, or raise a field that has no limit of its own for vertex programs.
    const Case cases[] = {
        {"within", false, [](ShaderMeasure&) {}, 0},
        {"slots before arithmetic", false, [](ShaderMeasure& m) { m.slots = m.arithmetic = 97; },
            vuldErrors::instructionSlots},
        {"arithmetic", false, [](ShaderMeasure& m) { m.arithmetic = 65; }, vuldErrors::arithmeticSlots},
        {"texture", false, [](ShaderMeasure& m) { m.texture = 33; }, vuldErrors::textureSlots},
        {"pixel constants", false, [](ShaderMeasure& m) { m.highestConstant = 33; }, vuldErrors::constantRegisters},
        {"vertex slots", true, [](ShaderMeasure& m) { m.slots = 257; }, vuldErrors::instructionSlots},
        {"vertex arithmetic is not limited apart", true, [](ShaderMeasure& m) { m.arithmetic = 200; }, 0},
        {"vertex constants", true, [](ShaderMeasure& m) { m.highestConstant = 257; }, vuldErrors::constantRegisters},
        {"coordinates before temporaries", false, [](ShaderMeasure& m) { m.highestTexCoord = 9; m.highestTemporary = 13; },
            vuldErrors::textureCoordinates},
        {"temporaries", true, [](ShaderMeasure& m) { m.highestTemporary = 13; }, vuldErrors::temporaryRegisters},
        {"dependent reads at the limit", false, [](ShaderMeasure& m) { m.dependentReads = 4; },
            vuldErrors::dependentReads},
    };
    for (const Case& c : cases) {
        // A fresh copy per row keeps the changes from adding up.
        ShaderMeasure measure = within;
        c.change(measure);
        EXPECT_EQ(FirstLimitExcess(measure, c.vertex, ShaderLimitsFor(true)), c.code) << c.name;
    }
    // The same fields at values far beyond 2.0 that the 2.x limits still accept.
    ShaderMeasure large = within;
    large.slots = large.arithmetic = 2048;
    large.highestTexCoord = 16;
    large.highestConstant = 1024;
    large.dependentReads = 2047;
    EXPECT_EQ(FirstLimitExcess(large, false, ShaderLimitsFor(false)), 0);
    // One more than the accepted 2047: as under 2.0, where 3 passes and 4 fails, the first refused
    // value is pinned down.
    large.dependentReads = 2048;
    EXPECT_EQ(FirstLimitExcess(large, false, ShaderLimitsFor(false)), vuldErrors::dependentReads);
}

}
