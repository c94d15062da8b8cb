// Legalised programs compute what the originals compute: generated valid programs run through the
// reference interpreter before and after legalisation under each flag word, on inputs whose original
// run writes no NaN (a NaN compares differently once set-on-compare opcodes are expanded).
#include "quelt3d/shaders/Disassembler.h"
#include "quelt3d/shaders/Legaliser.h"
#include "quelt3d/shaders/VuldFormat.h"
#include "quelt3d/shaders/tests/ProgramGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace quelt3d::shaders;
using namespace quelt3d::shaders::testing;

// Rewrites replace operations by equivalent ones (a quotient by a product with a reciprocal, a
// square root by two reciprocal steps), which differ in the last bits of a double.
bool close(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    if (std::isinf(a) || std::isinf(b))
        return a == b || std::fabs(a - b) <= 1e-6 * std::fmax(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) <= 1e-9 * std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
}

std::string differences(const VuldMachine& original, const VuldMachine& legalised, std::uint8_t programType)
{
    if (original.killed != legalised.killed)
        return "killed differs";
    if (original.killed)
        return "";
    std::string found;
    auto compare = [&](const Vec4& a, const Vec4& b, const std::string& name) {
        for (int c = 0; c < 4; ++c)
            if (!close(a[c], b[c]))
                found += name + "." + "xyzw"[c] + ": " + std::to_string(a[c]) + " vs " + std::to_string(b[c]) + "\n";
    };
    compare(original.output, legalised.output, "output");
    if (programType == vertexProgram)
        for (int v = 0; v < 8; ++v)
            compare(original.varyings[v], legalised.varyings[v], "v" + std::to_string(v));
    return found;
}

std::string text(const std::vector<std::uint8_t>& bytes)
{
    const std::unique_ptr<char[]> printed(Disassemble(bytes.data(), bytes.size(), false));
    return printed.get();
}

struct FlagWord {
    std::uint8_t programType;
    std::uint64_t flags;
};

TEST(LegaliserSemantics, LegalisedProgramsComputeTheSameOutputs)
{
    // Every rule but the dxt5 one, whose second read depends on how a device stores such textures.
    constexpr std::uint64_t everyRule = 0x1FFFFFFFF & ~legalise::dxt5Texture;
    const FlagWord words[] = {
        {vertexProgram, legalise::vertexFlags},
        {vertexProgram, legalise::vertexFlags | legalise::strictVertex},
        {vertexProgram, everyRule & ~legalise::strictFragment},  // vertex programs may leave components unwritten
        {fragmentProgram, legalise::fragmentFlags},
        {fragmentProgram, legalise::fragmentFlags | legalise::strictFragment},
        {fragmentProgram, everyRule},
    };
    ProgramGenerator generator(20261213);
    int rewritten = 0;
    int compared = 0;
    for (int round = 0; round < 300; ++round) {
        for (const FlagWord& word : words) {
            const std::vector<std::uint8_t> program = generator.program(word.programType, 24);
            std::vector<std::uint8_t> legalised;
            ASSERT_TRUE(LegaliseProgram(program.data(), program.size(), word.flags, legalised))
                << std::hex << word.flags << "\n" << text(program);
            if (legalised.empty())
                continue;
            ++rewritten;
            for (int trial = 0; trial < 3; ++trial) {
                VuldMachine original;
                generator.inputs(original);
                VuldMachine after = original;
                ASSERT_TRUE(RunVuld(program.data(), program.size(), original));
                ASSERT_TRUE(RunVuld(legalised.data(), legalised.size(), after));
                if (original.sawNaN)
                    continue;
                ++compared;
                const std::string found = differences(original, after, word.programType);
                ASSERT_EQ(found, "") << std::hex << word.flags << "\n" << text(program) << "legalised:\n"
                                     << text(legalised);
            }
        }
    }
    EXPECT_GT(rewritten, 500);
    EXPECT_GT(compared, 3 * rewritten / 2);
}

}
