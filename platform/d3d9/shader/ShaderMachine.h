// The shader machine: vs/ps 2_0 and 2_x programs read from their tokens, and their runs over groups of four lanes.
#pragma once

#include "platform/d3d9/shader/Instruction.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace d3d9sw {

enum class ShaderKind : std::uint8_t { Vertex, Pixel };

// Lanes run together: a 2x2 pixel quad (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) or four vertices.
constexpr std::uint32_t kShaderLanes = 4;
constexpr std::uint32_t kAllLanes = (1U << kShaderLanes) - 1;
// Pixel quads a batch runs at once, each instruction over all of them before the next instruction.
constexpr std::uint32_t kBatchQuads = 4;
constexpr std::uint32_t kBatchLanes = kBatchQuads * kShaderLanes;

constexpr std::uint32_t kVertexInputRegisters = 16;  // vs v#
constexpr std::uint32_t kColourInputRegisters = 2;   // ps v#
constexpr std::uint32_t kTexCoordRegisters = 8;      // ps t#, vs oT#
constexpr std::uint32_t kVertexColourOutputs = 2;    // vs oD#
constexpr std::uint32_t kTargetOutputs = 4;          // ps oC#
constexpr std::uint32_t kSamplerRegisters = 16;      // ps s#
constexpr std::uint32_t kVertexShaderConstants = 256;
constexpr std::uint32_t kPixelShader20Constants = 32;
constexpr std::uint32_t kPixelShader2xConstants = 224;

// One register across `Lanes` lanes, structure of arrays: value[component][lane], components x y z w. Lanes 4n
// to 4n + 3 are group n.
template <std::uint32_t Lanes>
struct alignas(Lanes % 8 == 0 ? 32 : 16) LaneRows {
    float value[4][Lanes];
};
using LaneRegister = LaneRows<kShaderLanes>;
using BatchRegister = LaneRows<kBatchLanes>;

// Runs sample(in, out) on each of the first `groups` groups of `from`, in order, copied out into `in`, and copies
// each `out` back into the group of `to`.
template <class Sample>
void sampleEachGroup(const BatchRegister& from, BatchRegister& to, std::uint32_t groups, Sample sample)
{
    for (std::uint32_t group = 0; group < groups; ++group) {
        LaneRegister in, out;
        for (unsigned k = 0; k < 4; ++k)
            for (unsigned lane = 0; lane < kShaderLanes; ++lane)
                in.value[k][lane] = from.value[k][group * kShaderLanes + lane];
        sample(in, out);
        for (unsigned k = 0; k < 4; ++k)
            for (unsigned lane = 0; lane < kShaderLanes; ++lane)
                to.value[k][group * kShaderLanes + lane] = out.value[k][lane];
    }
}

// A register file an instruction may read as input: v# (vs and ps) or t# (ps).
enum class InputFile : std::uint8_t { Input, Texture };

// A `dcl` of an input register. Pixel shaders declare no usage: v# reads as colour n, t# as texture coordinate n.
struct DeclaredInput {
    InputFile file = InputFile::Input;
    std::uint8_t index = 0;
    std::uint8_t usage = 0;  // a D3DDECLUSAGE value
    std::uint8_t usageIndex = 0;
    std::uint8_t mask = 0xF;  // components declared: bit 0 x .. bit 3 w
};

enum class SamplerTextureType : std::uint8_t { TwoD = 2, Cube = 3, Volume = 4 };

// A `dcl_2d s#` or `dcl_cube s#`.
struct DeclaredSampler {
    std::uint8_t index = 0;
    SamplerTextureType type = SamplerTextureType::TwoD;
};

// The components each output register is written with anywhere in the program (bit 0 x .. bit 3 w; 0 unwritten).
struct WrittenOutputs {
    std::uint8_t position = 0;   // vs oPos
    std::uint8_t fog = 0;        // vs oFog (x)
    std::uint8_t pointSize = 0;  // vs oPts (x)
    std::array<std::uint8_t, kVertexColourOutputs> colours{};  // vs oD#
    std::array<std::uint8_t, kTexCoordRegisters> texCoords{};  // vs oT#
    std::array<std::uint8_t, kTargetOutputs> targets{};        // ps oC#
    std::uint8_t depth = 0;                                    // ps oDepth (x)
};

// A `def c#, x, y, z, w`: within the program it takes the place of the constant set into the device.
struct DefinedConstant {
    std::uint32_t index = 0;
    std::array<float, 4> value{};
};

// A program as created: what it declares, writes and defines, and its instructions decoded for the run.
struct ShaderProgram {
    ShaderKind kind = ShaderKind::Vertex;
    std::uint8_t major = 2;
    std::uint8_t minor = 0;  // 0 for 2_0, 1 for 2_x
    std::vector<DeclaredInput> inputs;
    std::vector<DeclaredSampler> samplers;
    WrittenOutputs outputs;
    std::vector<DefinedConstant> definedConstants;
    std::vector<std::int16_t> constantSlots;  // per constant register: its entry in definedConstants, or -1
    std::uint32_t constantCount = 0;   // size of the float constant file of the model
    std::uint32_t temporaryCount = 0;  // r# registers used: the highest index plus one
    std::vector<std::uint32_t> tokens;  // the function as given, up to and including `end`
    std::vector<Instruction> code;
};

// Reads a token stream into `program`. `available` bounds how many tokens may be read (SIZE_MAX when the caller
// only knows that the stream ends at `end`). False, with a reason in `error`, for a stream the machine refuses:
// another version or opcode, a register outside the model's range, an input or sampler used without `dcl`, a
// wrong length field or a missing `end`.
bool readShader(const std::uint32_t* tokens, std::size_t available, ShaderProgram& program, std::string& error);

// What a run reads: the lanes' input registers (only the declared ones need be filled).
template <std::uint32_t Lanes>
struct LaneInputs {
    std::array<LaneRows<Lanes>, kVertexInputRegisters> v;  // vs v0..v15; ps v0, v1 (the colours)
    std::array<LaneRows<Lanes>, kTexCoordRegisters> t;     // ps t0..t7
};
using ShaderInputs = LaneInputs<kShaderLanes>;

// What a run writes: only registers the program writes are touched (see ShaderProgram::outputs).
template <std::uint32_t Lanes>
struct LaneOutputs {
    LaneRows<Lanes> position;
    LaneRows<Lanes> fog;
    LaneRows<Lanes> pointSize;
    std::array<LaneRows<Lanes>, kVertexColourOutputs> colours;
    std::array<LaneRows<Lanes>, kTexCoordRegisters> texCoords;
    std::array<LaneRows<Lanes>, kTargetOutputs> targets;
    LaneRows<Lanes> depth;
};
using ShaderOutputs = LaneOutputs<kShaderLanes>;

// The float constant file set into the device: `count` registers of four floats. Reads beyond it give 0.
struct ShaderConstants {
    const float* values = nullptr;
    std::uint32_t count = 0;
};

// texld's control bits: plain; projected (the sampler divides the coordinates by w); biased (w is added to the
// level of detail).
enum class TexldVariant : std::uint8_t { Plain, Projected, Biased };

// What texld samples through, once per quad: `coordinates` holds the four lanes' texture coordinates as given to
// texld (swizzled and modified, not yet divided), `result` receives the four lanes' samples. The implementation
// takes level-of-detail derivatives from the quad's lanes.
class ShaderSampler {
public:
    virtual void sample(std::uint32_t stage, TexldVariant variant, const LaneRegister& coordinates,
                        LaneRegister& result) = 0;
    // The same for each of the first `groups` groups of a batch, in order; `coordinates` is not `result`. By
    // default each group is copied out, sampled and copied back.
    virtual void sampleBatch(std::uint32_t stage, TexldVariant variant, const BatchRegister& coordinates,
                             BatchRegister& result, std::uint32_t groups)
    {
        sampleEachGroup(coordinates, result, groups,
                        [&](const LaneRegister& in, LaneRegister& out) { sample(stage, variant, in, out); });
    }

protected:
    ~ShaderSampler() = default;
};

// A program bound to its constants and sampler for many runs over `Lanes` lanes, each group of four as runShader.
template <std::uint32_t Lanes>
class LaneRunner {
public:
    LaneRunner(const ShaderProgram& program, const ShaderConstants& constants, ShaderSampler* sampler);
    ~LaneRunner();
    LaneRunner(const LaneRunner&) = delete;
    LaneRunner& operator=(const LaneRunner&) = delete;

    // Binds the runner to another program or constants, as if made anew with them.
    void bind(const ShaderProgram& program, const ShaderConstants& constants);
    // Runs the first `groups` groups (the other groups' outputs are unspecified); killed[n] receives the lanes of
    // group n that texkill killed.
    void run(const LaneInputs<Lanes>& inputs, LaneOutputs<Lanes>& outputs, std::uint32_t groups,
             std::uint32_t* killed);
    // The first group alone: the lanes killed within `activeMask`.
    std::uint32_t run(const LaneInputs<Lanes>& inputs, LaneOutputs<Lanes>& outputs, std::uint32_t activeMask)
    {
        std::uint32_t killed = 0;
        run(inputs, outputs, 1, &killed);
        return killed & activeMask;
    }

private:
    class Runs;
    std::unique_ptr<Runs> runs_;
};
using ShaderRunner = LaneRunner<kShaderLanes>;
using BatchRunner = LaneRunner<kBatchLanes>;

// Runs `program` once over the four lanes and returns the lanes killed by texkill (bit n for lane n, within
// `activeMask`). Every lane runs (helper pixels of a quad feed derivatives); the caller discards the outputs of
// lanes outside `activeMask` and of killed lanes. `sampler` may be null for programs without texld.
std::uint32_t runShader(const ShaderProgram& program, const ShaderInputs& inputs, const ShaderConstants& constants,
                        ShaderSampler* sampler, ShaderOutputs& outputs, std::uint32_t activeMask);

}
