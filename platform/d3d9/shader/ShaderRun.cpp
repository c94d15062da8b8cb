// Running a decoded program over four lanes.
#include "platform/d3d9/shader/ShaderArithmetic.h"
#include "platform/d3d9/shader/ShaderMachine.h"

#include <cstring>
#include <memory>
#include <vector>

namespace d3d9sw {

namespace {

using namespace arithmetic;

constexpr std::uint32_t kMaxTemporaries = 32;

// A program's runs: its temporaries, address and predicate registers, and the files it reads and writes. The
// constants a program reads directly are spread across the lanes once, and read as registers.
class Machine {
public:
    Machine(const ShaderProgram& program, const ShaderConstants& constants, ShaderSampler* sampler)
        : program_(program), constants_(constants), sampler_(sampler)
    {
        spreadConstants();
        readable_[unsigned(OperandFile::Temporary)] = temporaries_;
        readable_[unsigned(OperandFile::Constant)] = spread_.data();
        writable_[unsigned(OperandFile::Temporary)] = temporaries_;
    }

    std::uint32_t run(const ShaderInputs& inputs, ShaderOutputs& outputs)
    {
        std::memset(temporaries_, 0, sizeof(LaneRegister) * program_.temporaryCount);
        std::memset(address_, 0, sizeof address_);
        std::memset(predicate_, 0, sizeof predicate_);
        killed_ = 0;
        readable_[unsigned(OperandFile::Input)] = inputs.v.data();
        readable_[unsigned(OperandFile::Texture)] = inputs.t.data();
        writable_[unsigned(OperandFile::Position)] = &outputs.position;
        writable_[unsigned(OperandFile::Fog)] = &outputs.fog;
        writable_[unsigned(OperandFile::PointSize)] = &outputs.pointSize;
        writable_[unsigned(OperandFile::Colour)] = outputs.colours.data();
        writable_[unsigned(OperandFile::TexCoord)] = outputs.texCoords.data();
        writable_[unsigned(OperandFile::Target)] = outputs.targets.data();
        writable_[unsigned(OperandFile::Depth)] = &outputs.depth;
        return run();
    }

private:
    std::uint32_t run()
    {
        for (const Instruction& instruction : program_.code)
            execute(instruction);
        return killed_;
    }

    void spreadConstants();
    void execute(const Instruction& instruction);
    template <class Operation>
    void componentwise(const Instruction& instruction, Operation operation);
    template <class Operation>
    void scalar(const Instruction& instruction, Operation operation);
    void dot(const Instruction& instruction, unsigned components);
    void matrix(const Instruction& instruction, unsigned components, unsigned rows);
    void normalise(const Instruction& instruction);
    void cross(const Instruction& instruction);
    void sineCosine(const Instruction& instruction);
    void loadAddress(const Instruction& instruction);
    void setPredicate(const Instruction& instruction);
    void sample(const Instruction& instruction);
    void kill(const Instruction& instruction);

    // The source's value: the register itself when read as it stands, else `scratch` filled with it.
    const LaneRegister& operand(const Source& source, LaneRegister& scratch, unsigned row = 0) const;
    const float* constant(std::int64_t index) const;
    std::uint32_t lanesFor(const Instruction& instruction, unsigned component) const;
    // Calls action(component, lane) for each component of the destination's mask in each lane the predicate enables.
    template <class Action>
    void forEachWritten(const Instruction& instruction, Action action) const;
    LaneRegister& destination(const Destination& destination);
    void write(const Instruction& instruction, const LaneRegister& result);

    const ShaderProgram& program_;
    const ShaderConstants constants_;
    ShaderSampler* sampler_;
    LaneRegister temporaries_[kMaxTemporaries];
    std::vector<LaneRegister> spread_;  // by constant register, those read directly; zeros past the file
    // The registers of each file, by OperandFile: those read as lanes (the files up to Constant, whose relative
    // reads go by constant()), and those written as lanes (a0 and p0 are not).
    const LaneRegister* readable_[unsigned(OperandFile::Constant) + 1];
    LaneRegister* writable_[kOperandFiles] = {};
    std::int32_t address_[4][kShaderLanes] = {};
    std::uint32_t predicate_[4] = {};  // per component, the lanes where p0 is true
    std::uint32_t killed_ = 0;
};

const float kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// The constant register the program reads at `index`: its own definition, the device's, or zeros outside the file.
[[gnu::always_inline]] inline const float* Machine::constant(std::int64_t index) const
{
    if (index < 0 || index >= std::int64_t(program_.constantCount))
        return kZero;
    const std::int16_t slot = program_.constantSlots[std::size_t(index)];
    if (slot >= 0)
        return program_.definedConstants[std::size_t(slot)].value.data();
    return index < std::int64_t(constants_.count) ? constants_.values + index * 4 : kZero;
}

void Machine::spreadConstants()
{
    // Matrix instructions read up to three registers past the one named, which may lie past the file.
    spread_.resize(program_.constantCount + 3);
    for (const Instruction& instruction : program_.code)
        for (unsigned i = 0; i < instruction.sourceCount; ++i) {
            const Source& source = instruction.sources[i];
            if (source.file != OperandFile::Constant || source.relative)
                continue;
            for (unsigned row = 0; row < 4 && source.index + row < program_.constantCount; ++row) {
                const float* value = constant(std::int64_t(source.index) + row);
                for (unsigned k = 0; k < 4; ++k)
                    for (float& lane : spread_[source.index + row].value[k])
                        lane = value[k];
            }
        }
}

bool plain(const Source& source)
{
    return source.modifier == SourceModifier::None && source.swizzle[0] == 0 && source.swizzle[1] == 1 &&
           source.swizzle[2] == 2 && source.swizzle[3] == 3;
}

[[gnu::always_inline]] inline const LaneRegister& Machine::operand(const Source& source, LaneRegister& scratch,
                                                                  unsigned row) const
{
    if (!source.relative) {
        const LaneRegister* lanes = readable_[unsigned(source.file)] + source.index + row;
        if (plain(source))
            return *lanes;
        for (unsigned k = 0; k < 4; ++k)
            std::memcpy(scratch.value[k], lanes->value[source.swizzle[k]], sizeof scratch.value[k]);
    } else {
        for (unsigned l = 0; l < kShaderLanes; ++l) {
            const float* value =
                constant(std::int64_t(address_[source.relativeComponent][l]) + source.index + row);
            for (unsigned k = 0; k < 4; ++k)
                scratch.value[k][l] = value[source.swizzle[k]];
        }
    }
    if (source.modifier == SourceModifier::Negate)
        for (auto& component : scratch.value)
            for (float& value : component)
                value = -value;
    return scratch;
}

std::uint32_t Machine::lanesFor(const Instruction& instruction, unsigned component) const
{
    if (instruction.predication == Predication::None)
        return kAllLanes;
    const std::uint32_t lanes = predicate_[instruction.predicateSwizzle[component]];
    return instruction.predication == Predication::P0 ? lanes : ~lanes & kAllLanes;
}

[[gnu::always_inline]] inline LaneRegister& Machine::destination(const Destination& destination)
{
    return writable_[unsigned(destination.file)][destination.index];
}

[[gnu::always_inline]] inline void Machine::write(const Instruction& instruction, const LaneRegister& result)
{
    const Destination& target = instruction.destination;
    LaneRegister& lanes = destination(target);
    if (!target.saturate && instruction.predication == Predication::None) {
        for (unsigned k = 0; k < 4; ++k)
            if (target.mask >> k & 1)
                std::memcpy(lanes.value[k], result.value[k], sizeof lanes.value[k]);
        return;
    }
    for (unsigned k = 0; k < 4; ++k) {
        if (!(target.mask >> k & 1))
            continue;
        const std::uint32_t enabled = lanesFor(instruction, k);
        for (unsigned l = 0; l < kShaderLanes; ++l) {
            const float value = target.saturate ? saturate(result.value[k][l]) : result.value[k][l];
            lanes.value[k][l] = enabled >> l & 1 ? value : lanes.value[k][l];
        }
    }
}

template <class Operation>
void Machine::componentwise(const Instruction& instruction, Operation operation)
{
    LaneRegister scratch[3], result;
    const LaneRegister& a = operand(instruction.sources[0], scratch[0]);
    const LaneRegister& b = instruction.sourceCount > 1 ? operand(instruction.sources[1], scratch[1]) : a;
    const LaneRegister& c = instruction.sourceCount > 2 ? operand(instruction.sources[2], scratch[2]) : a;
    for (unsigned k = 0; k < 4; ++k)
        for (unsigned l = 0; l < kShaderLanes; ++l)
            result.value[k][l] = operation(a.value[k][l], b.value[k][l], c.value[k][l]);
    write(instruction, result);
}

// Scalar instructions read the last component of the swizzled source: the replicated one, or w unswizzled.
template <class Operation>
void Machine::scalar(const Instruction& instruction, Operation operation)
{
    LaneRegister scratch[2], result;
    const LaneRegister& a = operand(instruction.sources[0], scratch[0]);
    const LaneRegister& b = instruction.sourceCount > 1 ? operand(instruction.sources[1], scratch[1]) : a;
    for (unsigned l = 0; l < kShaderLanes; ++l) {
        const float value = operation(a.value[3][l], b.value[3][l]);
        for (auto& component : result.value)
            component[l] = value;
    }
    write(instruction, result);
}

float dotOf(const LaneRegister& a, const LaneRegister& b, unsigned lane, unsigned components)
{
    float sum = a.value[0][lane] * b.value[0][lane];
    for (unsigned k = 1; k < components; ++k)
        sum = sum + a.value[k][lane] * b.value[k][lane];
    return sum;
}

void Machine::dot(const Instruction& instruction, unsigned components)
{
    LaneRegister scratch[2], result;
    const LaneRegister& a = operand(instruction.sources[0], scratch[0]);
    const LaneRegister& b = operand(instruction.sources[1], scratch[1]);
    for (unsigned l = 0; l < kShaderLanes; ++l) {
        const float value = dotOf(a, b, l, components);
        for (auto& component : result.value)
            component[l] = value;
    }
    write(instruction, result);
}

// m3x3, m4x4, m3x4: component n is the dot product with the register `n` after the second source.
void Machine::matrix(const Instruction& instruction, unsigned components, unsigned rows)
{
    LaneRegister scratch[2], result{};
    const LaneRegister& vector = operand(instruction.sources[0], scratch[0]);
    for (unsigned n = 0; n < rows; ++n) {
        const LaneRegister& row = operand(instruction.sources[1], scratch[1], n);
        for (unsigned l = 0; l < kShaderLanes; ++l)
            result.value[n][l] = dotOf(vector, row, l, components);
    }
    write(instruction, result);
}

void Machine::normalise(const Instruction& instruction)
{
    LaneRegister scratch, result;
    const LaneRegister& a = operand(instruction.sources[0], scratch);
    for (unsigned l = 0; l < kShaderLanes; ++l) {
        const float scale = 1.0f / std::sqrt(dotOf(a, a, l, 3));
        for (unsigned k = 0; k < 4; ++k)
            result.value[k][l] = a.value[k][l] * scale;
    }
    write(instruction, result);
}

void Machine::cross(const Instruction& instruction)
{
    LaneRegister scratch[2], result{};
    const LaneRegister& a = operand(instruction.sources[0], scratch[0]);
    const LaneRegister& b = operand(instruction.sources[1], scratch[1]);
    for (unsigned l = 0; l < kShaderLanes; ++l)
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned next = (k + 1) % 3, last = (k + 2) % 3;
            result.value[k][l] = a.value[next][l] * b.value[last][l] - a.value[last][l] * b.value[next][l];
        }
    write(instruction, result);
}

// sincos (the 2_x form): x the cosine and y the sine of the replicated component; the constant operands are not
// needed at full precision.
void Machine::sineCosine(const Instruction& instruction)
{
    LaneRegister scratch, result{};
    const LaneRegister& a = operand(instruction.sources[0], scratch);
    for (unsigned l = 0; l < kShaderLanes; ++l) {
        result.value[0][l] = std::cos(a.value[3][l]);
        result.value[1][l] = std::sin(a.value[3][l]);
    }
    write(instruction, result);
}

template <class Action>
void Machine::forEachWritten(const Instruction& instruction, Action action) const
{
    for (unsigned k = 0; k < 4; ++k) {
        if (!(instruction.destination.mask >> k & 1))
            continue;
        const std::uint32_t enabled = lanesFor(instruction, k);
        for (unsigned l = 0; l < kShaderLanes; ++l)
            if (enabled >> l & 1)
                action(k, l);
    }
}

void Machine::loadAddress(const Instruction& instruction)
{
    LaneRegister scratch;
    const LaneRegister& a = operand(instruction.sources[0], scratch);
    forEachWritten(instruction, [&](unsigned k, unsigned l) { address_[k][l] = addressOf(a.value[k][l]); });
}

bool compare(Comparison comparison, float a, float b)
{
    switch (comparison) {
    case Comparison::Gt: return a > b;
    case Comparison::Eq: return a == b;
    case Comparison::Ge: return a >= b;
    case Comparison::Lt: return a < b;
    case Comparison::Ne: return a != b;
    case Comparison::Le: return a <= b;
    }
    return false;
}

// setp: a predicated setp reads p0 as it was before the instruction.
void Machine::setPredicate(const Instruction& instruction)
{
    LaneRegister scratch[2];
    const LaneRegister& a = operand(instruction.sources[0], scratch[0]);
    const LaneRegister& b = operand(instruction.sources[1], scratch[1]);
    const auto comparison = Comparison(instruction.control);
    std::uint32_t next[4];
    std::memcpy(next, predicate_, sizeof next);
    forEachWritten(instruction, [&](unsigned k, unsigned l) {
        const std::uint32_t lane = 1U << l;
        next[k] = compare(comparison, a.value[k][l], b.value[k][l]) ? next[k] | lane : next[k] & ~lane;
    });
    std::memcpy(predicate_, next, sizeof next);
}

// texld: with no sampler a texture reads as an unbound one, (0, 0, 0, 1).
void Machine::sample(const Instruction& instruction)
{
    LaneRegister scratch, result;
    const LaneRegister& coordinates = operand(instruction.sources[0], scratch);
    if (sampler_) {
        sampler_->sample(instruction.sources[1].index, TexldVariant(instruction.control), coordinates, result);
    } else {
        for (unsigned k = 0; k < 4; ++k)
            for (float& value : result.value[k])
                value = k == 3 ? 1.0f : 0.0f;
    }
    write(instruction, result);
}

// texkill: a lane dies when any of the components named by the operand's mask is below zero.
void Machine::kill(const Instruction& instruction)
{
    LaneRegister scratch;
    const LaneRegister& a = operand(instruction.sources[0], scratch);
    forEachWritten(instruction, [&](unsigned k, unsigned l) {
        if (a.value[k][l] < 0.0f)
            killed_ |= 1U << l;
    });
}

void Machine::execute(const Instruction& instruction)
{
    switch (instruction.opcode) {
    case Opcode::Mov: return componentwise(instruction, [](float a, float, float) { return a; });
    case Opcode::Add: return componentwise(instruction, [](float a, float b, float) { return a + b; });
    case Opcode::Mul: return componentwise(instruction, [](float a, float b, float) { return a * b; });
    case Opcode::Mad: return componentwise(instruction, [](float a, float b, float c) { return a * b + c; });
    case Opcode::Min: return componentwise(instruction, [](float a, float b, float) { return minimum(a, b); });
    case Opcode::Max: return componentwise(instruction, [](float a, float b, float) { return maximum(a, b); });
    case Opcode::Frc: return componentwise(instruction, [](float a, float, float) { return fraction(a); });
    case Opcode::Abs: return componentwise(instruction, [](float a, float, float) { return std::fabs(a); });
    case Opcode::Sge: return componentwise(instruction, [](float a, float b, float) { return a >= b ? 1.0f : 0.0f; });
    case Opcode::Slt: return componentwise(instruction, [](float a, float b, float) { return a < b ? 1.0f : 0.0f; });
    case Opcode::Cmp: return componentwise(instruction, [](float a, float b, float c) { return a >= 0.0f ? b : c; });
    case Opcode::Rcp: return scalar(instruction, [](float a, float) { return reciprocal(a); });
    case Opcode::Rsq: return scalar(instruction, [](float a, float) { return reciprocalSquareRoot(a); });
    case Opcode::Log: return scalar(instruction, [](float a, float) { return logarithm(a); });
    case Opcode::Exp: return scalar(instruction, [](float a, float) { return exponential(a); });
    case Opcode::Pow: return scalar(instruction, [](float a, float b) { return power(a, b); });
    case Opcode::Dp3: return dot(instruction, 3);
    case Opcode::Dp4: return dot(instruction, 4);
    case Opcode::M3x3: return matrix(instruction, 3, 3);
    case Opcode::M4x4: return matrix(instruction, 4, 4);
    case Opcode::M3x4: return matrix(instruction, 3, 4);
    case Opcode::Nrm: return normalise(instruction);
    case Opcode::Crs: return cross(instruction);
    case Opcode::Sincos: return sineCosine(instruction);
    case Opcode::Mova: return loadAddress(instruction);
    case Opcode::Setp: return setPredicate(instruction);
    case Opcode::Texld: return sample(instruction);
    case Opcode::Texkill: return kill(instruction);
    }
}

}

class ShaderRunner::Runs : public Machine {
    using Machine::Machine;
};

ShaderRunner::ShaderRunner(const ShaderProgram& program, const ShaderConstants& constants, ShaderSampler* sampler)
    : runs_(std::make_unique<Runs>(program, constants, sampler))
{
}

ShaderRunner::~ShaderRunner() = default;

std::uint32_t ShaderRunner::run(const ShaderInputs& inputs, ShaderOutputs& outputs, std::uint32_t activeMask)
{
    return runs_->run(inputs, outputs) & activeMask;
}

std::uint32_t runShader(const ShaderProgram& program, const ShaderInputs& inputs, const ShaderConstants& constants,
                        ShaderSampler* sampler, ShaderOutputs& outputs, std::uint32_t activeMask)
{
    return ShaderRunner(program, constants, sampler).run(inputs, outputs, activeMask);
}

}
