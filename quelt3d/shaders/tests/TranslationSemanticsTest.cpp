// Translated programs compute what the originals compute: generated valid programs run through the reference
// interpreter and, translated, through the device's shader machine on the same inputs, four lanes at once.
//
// Bounds: the device computes in single precision and reduces the angles of sin and cos itself, so an output
// agrees when it lies within 1e-3 of the reference, relative to max(1, |reference|). Runs where no such bound
// can hold are left out: a NaN or a magnitude above 1e30 written anywhere in the reference run, an angle of sin
// or cos beyond 1024 (single precision loses it, also when it is made of whole numbers only), or an output
// (or a kill) that changes beyond 1e-4 when the inputs that are not whole numbers move by one part in a
// million (a comparison near a tie, a steep function, a large angle).
#include "platform/d3d9/Shaders.h"
#include "quelt3d/shaders/Disassembler.h"
#include "quelt3d/shaders/ShaderBuilderD3D9.h"
#include "quelt3d/shaders/VuldFormat.h"
#include "quelt3d/shaders/tests/MojoShaderOracle.h"
#include "quelt3d/shaders/tests/ProgramGenerator.h"
#include "quelt3d/shaders/tests/SoftwareDeviceTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace quelt3d::shaders;
using namespace quelt3d::shaders::testing;

constexpr int lanes = int(d3d9sw::kShaderLanes);

bool agrees(double reference, double value, double tolerance)
{
    if (std::isinf(reference) || std::isinf(value))
        return reference == value;
    return std::fabs(reference - value) <= tolerance * std::fmax(1.0, std::fabs(reference));
}

// Samples as the interpreter does, raw: the translated program applies a format's changes itself.
class TextureSampler final : public d3d9sw::ShaderSampler {
public:
    explicit TextureSampler(const ProgramUsage& usage) : usage_(usage) {}

    void sample(std::uint32_t stage, d3d9sw::TexldVariant, const d3d9sw::LaneRegister& coordinates,
        d3d9sw::LaneRegister& result) override
    {
        std::uint8_t operand[8];
        std::memcpy(operand, usage_.samplerDeclarations[stage % ProgramUsage::samplers], sizeof operand);
        operand[6] |= specialLegalised;
        for (int l = 0; l < lanes; ++l) {
            const Vec4 texel = SampleTexture(operand, {coordinates.value[0][l], coordinates.value[1][l],
                coordinates.value[2][l], coordinates.value[3][l]});
            for (int k = 0; k < 4; ++k)
                result.value[k][l] = float(texel[k]);
        }
    }

private:
    const ProgramUsage& usage_;
};

// The values the program writes, in the order the comparison walks them.
std::vector<double> written(const VuldMachine& machine, const ProgramUsage& usage)
{
    std::vector<double> values;
    for (int k = 0; k < 4; ++k)
        if (usage.outputWritten & (1u << k))
            values.push_back(machine.output[k]);
    if (usage.programType == vertexProgram)
        for (int v = 0; v < ProgramUsage::varyings; ++v)
            for (int k = 0; k < 4; ++k)
                if (usage.varyingsUsed[v] & (1u << k))
                    values.push_back(machine.varyings[v][k]);
    return values;
}

std::vector<double> written(const d3d9sw::ShaderOutputs& outputs, int lane, const ProgramUsage& usage)
{
    const bool vertex = usage.programType == vertexProgram;
    const d3d9sw::LaneRegister& output = vertex ? outputs.position : outputs.targets[0];
    std::vector<double> values;
    for (int k = 0; k < 4; ++k)
        if (usage.outputWritten & (1u << k))
            values.push_back(output.value[k][lane]);
    if (vertex)
        for (int v = 0; v < ProgramUsage::varyings; ++v)
            for (int k = 0; k < 4; ++k)
                if (usage.varyingsUsed[v] & (1u << k))
                    values.push_back(outputs.texCoords[std::size_t(v)].value[k][lane]);
    return values;
}

void roundToFloat(VuldMachine& machine)
{
    ForEachInput(machine, [](double& c) { c = double(float(c)); });
}

void perturb(VuldMachine& machine, std::mt19937& random)
{
    ForEachInput(machine, [&](double& c) {
        if (c != std::nearbyint(c))
            c *= random() % 2 ? 1 + 1e-6 : 1 - 1e-6;
    });
}

// Whether the reference run is one the bounds hold for.
bool wellConditioned(const std::vector<std::uint8_t>& program, const VuldMachine& reference, const VuldMachine& inputs,
    const ProgramUsage& usage, std::mt19937& random)
{
    if (reference.sawNaN || reference.largest > 1e30 || reference.largestAngle > 1024)
        return false;
    VuldMachine moved = inputs;
    perturb(moved, random);
    if (!RunVuld(program.data(), program.size(), moved) || moved.killed != reference.killed)
        return false;
    const std::vector<double> a = written(reference, usage), b = written(moved, usage);
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!agrees(a[i], b[i], 1e-4))
            return false;
    return true;
}

struct Mode {
    std::uint8_t programType;
    bool strict;
    bool compact;
    int temporaries;  // the generated programs'
};

class TranslationSemantics : public SoftwareDeviceTest {
protected:
    // Runs one translated program over four lanes of inputs; counts compared lanes.
    void compare(const std::vector<std::uint8_t>& program, const Mode& mode);

    ProgramGenerator generator_{20261214};
    std::mt19937 random_{7};
    int translated_ = 0;
    int refused_ = 0;
    int compared_ = 0;
};

std::string text(const std::vector<std::uint8_t>& bytes)
{
    const std::unique_ptr<char[]> printed(Disassemble(bytes.data(), bytes.size(), false));
    return printed.get();
}

void TranslationSemantics::compare(const std::vector<std::uint8_t>& program, const Mode& mode)
{
    const bool vertex = mode.programType == vertexProgram;
    ProgramUsage original{};
    AnalyzeProgram(program.data(), program.size(), original);
    ProgramUsage usage = original;
    ShaderBuilderD3D9 builder(mode.strict, mode.compact);
    builder.setDevice(*device_);
    if (!builder.translate(mode.programType, program.data(), program.size(), usage)) {
        // The only refusal: a 2.0 target without room for the scratch temporaries after the program's own.
        ASSERT_TRUE(mode.strict) << text(program);
        ++refused_;
        return;
    }
    ++translated_;
    const std::vector<std::uint32_t> tokens = builder.shader()->tokenStream(mode.programType);
    const ParsedStream parsed = ParseWithMojoShader(tokens);
    ASSERT_TRUE(parsed.parsed) << parsed.errors << text(program);
    const std::unique_ptr<IShader> shader = builder.takeShader();
    ASSERT_NE(shader, nullptr) << parsed.text << text(program);
    const auto& created = static_cast<const ShaderD3D9&>(*shader);

    VuldMachine inputs[lanes], reference[lanes];
    d3d9sw::ShaderInputs deviceInputs{};
    for (int l = 0; l < lanes; ++l) {
        generator_.inputs(inputs[l]);
        std::memcpy(inputs[l].constants, inputs[0].constants, sizeof inputs[0].constants);
        roundToFloat(inputs[l]);
        reference[l] = inputs[l];
        ASSERT_TRUE(RunVuld(program.data(), program.size(), reference[l]));
        for (int k = 0; k < 4; ++k) {
            for (int a = 0; a < ProgramUsage::attributes; ++a)
                if (builder.attributeNumbers()[a] != unusedAttribute)
                    deviceInputs.v[builder.attributeNumbers()[a]].value[k][l] = float(inputs[l].attributes[a][k]);
            for (int v = 0; v < ProgramUsage::varyings; ++v)
                deviceInputs.t[std::size_t(v)].value[k][l] = float(inputs[l].varyings[v][k]);
        }
    }
    std::vector<float> constants(256 * 4, 0.0f);
    for (int c = 0; c < (vertex ? 128 : 28); ++c)
        for (int k = 0; k < 4; ++k)
            constants[std::size_t(4 * c + k)] = float(inputs[0].constants[c][k]);
    TextureSampler sampler(original);
    d3d9sw::ShaderOutputs outputs{};
    const std::uint32_t killed = vertex
        ? d3d9sw::runCreatedShader(*created.vertexShader(), deviceInputs, {constants.data(), 256}, &sampler, outputs)
        : d3d9sw::runCreatedShader(*created.pixelShader(), deviceInputs, {constants.data(), 256}, &sampler, outputs);

    for (int l = 0; l < lanes; ++l) {
        if (!wellConditioned(program, reference[l], inputs[l], original, random_))
            continue;
        ++compared_;
        ASSERT_EQ(reference[l].killed, (killed >> l & 1) != 0) << text(program) << parsed.text;
        if (reference[l].killed)
            continue;
        const std::vector<double> expected = written(reference[l], original);
        const std::vector<double> actual = written(outputs, l, original);
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_TRUE(agrees(expected[i], actual[i], 1e-3))
                << "value " << i << ": " << expected[i] << " vs " << actual[i] << "\n" << text(program) << parsed.text;
    }
}

TEST_F(TranslationSemantics, TranslatedProgramsComputeTheSameOutputs)
{
    const Mode modes[] = {
        {vertexProgram, false, false, 8},
        {vertexProgram, false, true, 8},
        {vertexProgram, true, false, 8},
        {fragmentProgram, false, false, 8},
        {fragmentProgram, true, false, 7},
        {fragmentProgram, true, false, 8},
    };
    for (int round = 0; round < 120; ++round)
        for (const Mode& mode : modes)
            ASSERT_NO_FATAL_FAILURE(compare(generator_.program(mode.programType, 24, mode.temporaries), mode));
    EXPECT_GT(translated_, 550);
    EXPECT_LT(refused_, translated_ / 20) << "a 2.0 target takes programs of eight temporaries";
    EXPECT_GT(compared_, 3 * translated_);
    std::cout << translated_ << " translated, " << refused_ << " refused, " << compared_ << " lanes compared\n";
}

}
