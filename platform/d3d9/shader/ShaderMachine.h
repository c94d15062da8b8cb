// The shader machine: vs/ps 2_0 and 2_x programs read from their tokens, and their run over four lanes at once.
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

constexpr std::uint32_t kVertexInputRegisters = 16;  // vs v#
constexpr std::uint32_t kColourInputRegisters = 2;   // ps v#
constexpr std::uint32_t kTexCoordRegisters = 8;      // ps t#, vs oT#
constexpr std::uint32_t kVertexColourOutputs = 2;    // vs oD#
constexpr std::uint32_t kTargetOutputs = 4;          // ps oC#
constexpr std::uint32_t kSamplerRegisters = 16;      // ps s#
constexpr std::uint32_t kVertexShaderConstants = 256;
constexpr std::uint32_t kPixelShader20Constants = 32;
constexpr std::uint32_t kPixelShader2xConstants = 224;

// One register across the lanes, structure of arrays: value[component][lane], components x y z w.
struct alignas(16) LaneRegister {
    float value[4][kShaderLanes];
};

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
struct ShaderInputs {
    std::array<LaneRegister, kVertexInputRegisters> v;  // vs v0..v15; ps v0, v1 (the colours)
    std::array<LaneRegister, kTexCoordRegisters> t;     // ps t0..t7
};

// What a run writes: only registers the program writes are touched (see ShaderProgram::outputs).
struct ShaderOutputs {
    LaneRegister position;
    LaneRegister fog;
    LaneRegister pointSize;
    std::array<LaneRegister, kVertexColourOutputs> colours;
    std::array<LaneRegister, kTexCoordRegisters> texCoords;
    std::array<LaneRegister, kTargetOutputs> targets;
    LaneRegister depth;
};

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

protected:
    ~ShaderSampler() = default;
};

// A program bound to its constants and sampler for many runs over four lanes, each as runShader.
class ShaderRunner {
public:
    ShaderRunner(const ShaderProgram& program, const ShaderConstants& constants, ShaderSampler* sampler);
    ~ShaderRunner();
    ShaderRunner(const ShaderRunner&) = delete;
    ShaderRunner& operator=(const ShaderRunner&) = delete;

    // Binds the runner to another program or constants, as if made anew with them.
    void bind(const ShaderProgram& program, const ShaderConstants& constants);
    std::uint32_t run(const ShaderInputs& inputs, ShaderOutputs& outputs, std::uint32_t activeMask);

private:
    class Runs;
    std::unique_ptr<Runs> runs_;
};

// Runs `program` once over the four lanes and returns the lanes killed by texkill (bit n for lane n, within
// `activeMask`). Every lane runs (helper pixels of a quad feed derivatives); the caller discards the outputs of
// lanes outside `activeMask` and of killed lanes. `sampler` may be null for programs without texld.
std::uint32_t runShader(const ShaderProgram& program, const ShaderInputs& inputs, const ShaderConstants& constants,
                        ShaderSampler* sampler, ShaderOutputs& outputs, std::uint32_t activeMask);

}
