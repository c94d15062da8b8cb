// The Direct3D 9 shader builder around the translation: the stages it serves, the device objects it makes and
// what it does with hostile byte code.
#include "platform/d3d9/Shaders.h"
#include "quelt3d/context3d/RenderStage.h"
#include "quelt3d/shaders/ShaderBuilderD3D9.h"
#include "quelt3d/shaders/VuldFormat.h"
#include "quelt3d/shaders/tests/ProgramGenerator.h"
#include "quelt3d/shaders/tests/SoftwareDeviceTest.h"
#include "quelt3d/shaders/tests/TestPrograms.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace quelt3d::shaders;
using namespace quelt3d::shaders::testing;
using quelt3d::Context3D::RenderStage;

// A stage that makes nothing, of a given render mode, offering a device or not.
class DeviceStage final : public RenderStage, public Direct3D9DeviceSource {
public:
    // Stores the device pointer without adding a reference, so the device has to outlive the stage
    // and the reference counts in the tests stay undisturbed.
    DeviceStage(int mode, IDirect3DDevice9* device) : RenderStage(0), mode_(mode), device_(device) {}

    // May be null, which stands for a stage of the right mode that has no device to offer.
    IDirect3DDevice9* direct3DDevice() const override { return device_; }
    bool execute() override { return false; }
    quelt3d::Context3D::Texture* createTexture(std::int32_t, std::int32_t, std::int32_t, bool, std::uint32_t) override
    {
        return nullptr;
    }
    quelt3d::Context3D::CubeTexture* createCubeTexture(std::int32_t, std::int32_t, bool, std::uint32_t) override
    {
        return nullptr;
    }
    quelt3d::Context3D::RectangleTexture* createRectangleTexture(std::int32_t, std::int32_t, std::int32_t, bool) override
    {
        return nullptr;
    }
    quelt3d::Context3D::Program* createProgram() override { return nullptr; }
    quelt3d::Context3D::IndexBuffer* createIndexBuffer(std::int32_t) override { return nullptr; }
    quelt3d::Context3D::VertexBuffer* createVertexBuffer(std::int32_t, std::int32_t) override { return nullptr; }
    void presentToScreen() override {}
    bool readPixels(quelt3d::ReplayCanvas&, bool) override { return false; }
    int renderModeCode() const override { return mode_; }
    void describe(std::string&) const override {}
    int version() const override { return 1; }

private:
    int mode_;
    IDirect3DDevice9* device_;
};

class ShaderBuilder : public SoftwareDeviceTest {
protected:
    // The device's reference count, unchanged.
    ULONG references()
    {
        // COM has no call that only reads the count. Release returns what is left after its
        // decrement, and the AddRef before it cancels that out.
        device_->AddRef();
        return device_->Release();
    }

    // Runs AnalyzeProgram first so that translate gets a usage record that belongs to this
    // program.
    static bool translate(ShaderBuilderD3D9& builder, const std::vector<std::uint8_t>& program)
    {
        ProgramUsage usage{};
        AnalyzeProgram(program.data(), program.size(), usage);
        // Header byte 6 holds the program type. Programs of six bytes or fewer pass 0 instead of
        // reading past their end.
        return builder.translate(program.size() > 6 ? program[6] : 0, program.data(), program.size(), usage);
    }

};

TEST_F(ShaderBuilder, ServesDirect3D9StagesOnly)
{
    const std::vector<std::uint8_t> program = assembled("mov op, va0", vertexProgram);
    // Each refused stage is wrong in one way: otherMode has the device but mode 0, withoutDevice
    // has the mode but a null device.
    DeviceStage direct3d(direct3D9RenderMode, device_), otherMode(0, device_), withoutDevice(direct3D9RenderMode, nullptr);
    ShaderBuilderD3D9 builder(false, false);
    EXPECT_FALSE(translate(builder, program));  // no stage yet
    EXPECT_FALSE(builder.setRenderStage(otherMode));
    EXPECT_FALSE(builder.setRenderStage(withoutDevice));
    // A refused stage leaves the builder as it was, still unable to translate.
    EXPECT_FALSE(translate(builder, program));
    ASSERT_TRUE(builder.setRenderStage(direct3d));
    EXPECT_TRUE(translate(builder, program));
    EXPECT_EQ(builder.versionWord(), 0x20001u);
    // The builder's first argument chooses the model: false gives 0x20001, shader model 2.x, and
    // true gives 0x20000, plain 2.0.
    EXPECT_EQ(ShaderBuilderD3D9(true, false).versionWord(), 0x20000u);
}

TEST_F(ShaderBuilder, TakesBothStagesAndHoldsTheDevice)
{
    // Taken before the builder exists, as the base for both later checks.
    const ULONG before = references();
    {
        ShaderBuilderD3D9 builder(false, false);
        builder.setDevice(*device_);
        // The vertex program writes v1, which the fragment program reads, and both translations
        // gather in the same builder until takeShader.
        ASSERT_TRUE(translate(builder, assembled("mov vt0, va0\nmov v1, va0\nmov op, vt0", vertexProgram)));
        ASSERT_TRUE(translate(builder, assembled("mov oc, v1", fragmentProgram)));
        // One reference for the builder, however many programs it has translated. The count is
        // read before takeShader, while no device shaders have been made.
        EXPECT_EQ(references(), before + 1);
        const std::unique_ptr<IShader> shader = builder.takeShader();
        ASSERT_NE(shader, nullptr);
        // Ownership moved to the caller, so the builder is left empty.
        EXPECT_EQ(builder.shader(), nullptr);
        const auto& created = static_cast<const ShaderD3D9&>(*shader);
        ASSERT_NE(created.vertexShader(), nullptr);
        ASSERT_NE(created.pixelShader(), nullptr);
        EXPECT_EQ(d3d9sw::programOf(*created.pixelShader()).kind, d3d9sw::ShaderKind::Pixel);
        EXPECT_TRUE(shader->bind());
        shader->unbind();
    }
    // Checked after the block ends, when the builder and the shader are both destroyed and have
    // given back what they held.
    EXPECT_EQ(references(), before);
}

TEST_F(ShaderBuilder, HandsBackTheUsageOfALegalisedProgram)
{
    ShaderBuilderD3D9 builder(false, false);
    builder.setDevice(*device_);
    const std::vector<std::uint8_t> rewritten = assembled("div vt0, va0, vc0\nmov op, vt0", vertexProgram);
    ProgramUsage usage{};
    AnalyzeProgram(rewritten.data(), rewritten.size(), usage);
    // The usage record is passed by reference and comes back describing the rewritten program. The
    // div becomes four rcp, one mul and the mov, which makes six instructions where the source had
    // two.
    ASSERT_TRUE(builder.translate(vertexProgram, rewritten.data(), rewritten.size(), usage));
    // One rcp per component into a scratch temporary, the mul and the mov.
    EXPECT_EQ(usage.scratchTemporariesUsed[0], fullMask);
    EXPECT_EQ(usage.instructionCount, 6u);

    const std::vector<std::uint8_t> unchanged = assembled("mov op, va0", vertexProgram);
    usage = ProgramUsage{};
    // A marker that no count of this one-instruction program could produce. If translate measured
    // the program again without rewriting it, 77 would be replaced.
    usage.instructionCount = 77;
    // Set by hand, because AnalyzeProgram is not run for this record and the program reads
    // attribute 0.
    usage.attributesRead[0] = fullMask;
    ASSERT_TRUE(builder.translate(vertexProgram, unchanged.data(), unchanged.size(), usage));
    EXPECT_EQ(usage.instructionCount, 77u);
}

TEST_F(ShaderBuilder, TakesNothingWhenTheDeviceRefuses)
{
    ShaderBuilderD3D9 builder(false, false);
    EXPECT_EQ(builder.takeShader(), nullptr);  // nothing set
    builder.setDevice(*device_);
    EXPECT_EQ(builder.takeShader(), nullptr);  // nothing translated
    // A 3D sampler fails validation but translates, to a volume declaration the device does not take.
    std::vector<std::uint8_t> program = assembled("tex ft0, v0, fs0 <2d>\nmov oc, ft0", fragmentProgram);
    // The dimension lies in the upper four bits of this byte, so 0x20 is dimension 2 with format
    // 0.
    program[at(0, 21)] = 0x20;
    builder.setDevice(*device_);
    // Asserted so that the null below can be put down to the device and not to a failed
    // translation.
    ASSERT_TRUE(translate(builder, program));
    EXPECT_EQ(builder.takeShader(), nullptr);
    // A refusal also leaves no half-made shader behind in the builder.
    EXPECT_EQ(builder.shader(), nullptr);
}

TEST_F(ShaderBuilder, FailsTranslationsTheTargetCannotHold)
{
    ShaderBuilderD3D9 builder(true, false);
    builder.setDevice(*device_);
    std::vector<std::uint8_t> future = assembled("mov op, va0", vertexProgram);
    // The body is a plain mov, so the changed header byte is what makes the translation fail.
    future[1] = 2;
    EXPECT_FALSE(translate(builder, future));
    std::vector<std::uint8_t> wrongType = assembled("mov oc, v0", fragmentProgram);
    ProgramUsage usage{};
    // The header says fragment while the caller asks for a vertex program; the two must agree.
    EXPECT_FALSE(builder.translate(vertexProgram, wrongType.data(), wrongType.size(), usage));
    EXPECT_FALSE(builder.translate(vertexProgram, nullptr, 0, usage));
}

// Byte code from a recording is not trusted to be valid: mutated programs, cut at any length, with usage
// records of random bytes, translate or fail without reading or writing out of bounds; what translates
// measures and is created or refused by the device.
TEST_F(ShaderBuilder, HostileByteCodeIsBounded)
{
    // Fixed seeds make a failing round come back the same on the next run.
    ProgramGenerator generator(99);
    std::mt19937 random(5);
    int translatedCount = 0;
    for (int round = 0; round < 600; ++round) {
        const std::uint8_t type = std::uint8_t(round % 2);
        std::vector<std::uint8_t> program = generator.program(type, 12);
        // Overwrites one to four bytes from offset 7 on, so the header survives and the damage
        // falls on the instructions.
        for (int flips = 1 + int(random() % 4); flips > 0; --flips)
            program[7 + random() % (program.size() - 7)] = std::uint8_t(random());
        // One round in four is cut to a length from 0 to size - 1, which can end inside an
        // instruction or inside the header.
        program.resize(random() % 4 == 0 ? random() % program.size() : program.size());
        ProgramUsage usage{};
        // Every fifth round fills the record with random bytes, so translate also meets usage that
        // contradicts the program.
        if (round % 5 == 0) {
            auto* raw = reinterpret_cast<std::uint8_t*>(&usage);
            for (std::size_t i = 0; i < sizeof usage; ++i)
                raw[i] = std::uint8_t(random());
        } else {
            AnalyzeProgram(program.data(), program.size(), usage);
        }
        ShaderBuilderD3D9 builder(round % 3 == 0, round % 4 == 0);
        builder.setDevice(*device_);
        if (!builder.translate(type, program.data(), program.size(), usage))
            continue;
        ++translatedCount;
        // Refers to the stream inside the builder's shader, so it must be used before takeShader
        // gives that shader away.
        const std::vector<std::uint32_t>& tokens = builder.shader()->tokenStream(type);
        // 0x0000FFFF is the Direct3D 9 end token.
        EXPECT_EQ(tokens.back(), 0xFFFFu);
        VuldError error;
        // Neither this result nor that of takeShader is checked: garbage may be refused, and the
        // round only asks that both calls return.
        builder.checkLimits(error, type == vertexProgram);
        builder.takeShader();
    }
    // Without this the test would pass even if every round stopped at the continue.
    EXPECT_GT(translatedCount, 30);  // some reach the encoder and the device
}

TEST(ShaderMeasureOfGarbage, StaysWithinTheStream)
{
    std::mt19937 random(3);
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint32_t> tokens(1 + random() % 40);
        // One token in three looks like an instruction, with a small opcode below and a length in
        // bits 24 to 27. For example 1 | 2 << 24 is 0x02000001, a mov followed by two operand
        // tokens; such lengths can point past the end of the stream.
        for (std::uint32_t& token : tokens)
            token = random() % 3 ? std::uint32_t(random()) : std::uint32_t(random() % 100) | (random() % 16) << 24;
        const ShaderMeasure measure = MeasureShader(tokens.data(), tokens.size());
        // Eight slots is the price of a sincos, so no stream should cost more than eight for each
        // token.
        EXPECT_LE(measure.slots, 8 * tokens.size());
    }
}

}
