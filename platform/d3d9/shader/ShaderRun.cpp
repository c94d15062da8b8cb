// Running a decoded program over groups of four lanes.
#include "platform/d3d9/pipeline/CpuFeatures.h"
#include "platform/d3d9/shader/ShaderArithmetic.h"
#include "platform/d3d9/shader/ShaderMachine.h"

#include <immintrin.h>

#include <cstring>
#include <memory>
#include <vector>

namespace d3d9sw {

namespace {

using namespace arithmetic;

// Interprets a decoded shader program over lanes held component by component, so that one vector
// instruction serves four or eight lanes. Binding works out what depends on the program alone,
// such as which temporaries need zeroing, and spreads the constants it reads directly across the
// lanes. The first run with a given pair of inputs and outputs turns each instruction into a step,
// a function pointer with the register addresses it needs, and later runs go straight through
// those steps in program order. Simple arithmetic has steps that cover the whole width at once,
// while the other instructions go through a switch on the opcode, one group of four lanes at a
// time. Steps keep raw pointers into the program, inputs and outputs, so these must stay alive and
// in place while they are bound.
constexpr std::uint32_t kMaxTemporaries = 32;

// A register's four components, each across the lanes: what the instructions that work component by component
// compute on, with the operations that a lane alone would use.
struct Rows {
    // k[n] is component n of four lanes, so a single operation on k[0] works out x for the whole
    // group.
    __m128 k[4];
};

// The lanes set in `lanes` (bit n for lane n) as a mask of whole lanes.
__m128 laneMask(std::uint32_t lanes)
{
    // Each lane keeps its own bit and compares it with itself: for lanes = 5 the AND gives 1, 0,
    // 4, 0, which equals `bits` in lanes 0 and 2, and those become all ones.
    const __m128i bits = _mm_setr_epi32(1, 2, 4, 8);
    return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(int(lanes)), bits), bits));
}

// A bitwise choice, so the mask must be all ones or all zeros in each lane, as the vector
// comparisons and laneMask give it. The andnot inverts its first operand, which is why the mask
// comes first.
__m128 select(__m128 mask, __m128 whereSet, __m128 elsewhere)
{
    return _mm_or_ps(_mm_and_ps(mask, whereSet), _mm_andnot_ps(mask, elsewhere));
}

// Compiled for AVX2 whatever the rest of the file is built for, so it must be reached only through
// the wide forms, which stepRunFor picks after asking hasAvx2().
[[gnu::target("avx2")]] inline __m256 select(__m256 mask, __m256 whereSet, __m256 elsewhere)
{
    return _mm256_or_ps(_mm256_and_ps(mask, whereSet), _mm256_andnot_ps(mask, elsewhere));
}

// The operations that work component by component, across four lanes (apply) and eight (wide, where the processor
// has AVX2), with the same result in every lane.
struct MovOp {
    // The operations share one signature of three operands so that the same templates can call
    // each of them; those that need fewer ignore the rest.
    static __m128 apply(__m128 a, __m128, __m128) { return a; }
    [[gnu::target("avx2")]] static __m256 wide(__m256 a, __m256, __m256) { return a; }
};
struct AddOp {
    static __m128 apply(__m128 a, __m128 b, __m128) { return _mm_add_ps(a, b); }
    [[gnu::target("avx2")]] static __m256 wide(__m256 a, __m256 b, __m256) { return _mm256_add_ps(a, b); }
};
struct MulOp {
    static __m128 apply(__m128 a, __m128 b, __m128) { return _mm_mul_ps(a, b); }
    [[gnu::target("avx2")]] static __m256 wide(__m256 a, __m256 b, __m256) { return _mm256_mul_ps(a, b); }
};
struct MadOp {
    // A multiply and then an add, each with its own rounding, in both widths. A fused form in one
    // of them would give different low bits depending on the processor.
    static __m128 apply(__m128 a, __m128 b, __m128 c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
    [[gnu::target("avx2")]] static __m256 wide(__m256 a, __m256 b, __m256 c)
    {
        return _mm256_add_ps(_mm256_mul_ps(a, b), c);
    }
};
struct MinOp {
    // A comparison with NaN is false and picks b, so min(NaN, 2) is 2 while min(2, NaN) is NaN.
    // The order of the operands therefore matters, and _mm_min_ps or a swap must keep it.
    static __m128 apply(__m128 a, __m128 b, __m128) { return select(_mm_cmplt_ps(a, b), a, b); }
    [[gnu::target("avx2")]] static __m256 wide(__m256 a, __m256 b, __m256)
    {
        // The ordered comparison is false for NaN, as _mm_cmplt_ps is, which keeps both widths
        // alike.
        return select(_mm256_cmp_ps(a, b, _CMP_LT_OQ), a, b);
    }
};
struct MaxOp {
    // Greater or equal, so that equal operands give a, unlike min, which gives b; the two differ
    // for 0 and -0. NaN in either operand gives b.
    static __m128 apply(__m128 a, __m128 b, __m128) { return select(_mm_cmpge_ps(a, b), a, b); }
    [[gnu::target("avx2")]] static __m256 wide(__m256 a, __m256 b, __m256)
    {
        return select(_mm256_cmp_ps(a, b, _CMP_GE_OQ), a, b);
    }
};
struct AbsOp {
    // -0.0f has just the sign bit set, so the andnot clears the sign and leaves the other bits as
    // they are.
    static __m128 apply(__m128 a, __m128, __m128) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a); }
    [[gnu::target("avx2")]] static __m256 wide(__m256 a, __m256, __m256)
    {
        return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a);
    }
};
struct SgeOp {
    // The comparison gives all ones or all zeros, and the AND with the bits of 1.0f turns that
    // into 1.0f or 0.0f without a branch.
    static __m128 apply(__m128 a, __m128 b, __m128) { return _mm_and_ps(_mm_cmpge_ps(a, b), _mm_set1_ps(1.0f)); }
    [[gnu::target("avx2")]] static __m256 wide(__m256 a, __m256 b, __m256)
    {
        return _mm256_and_ps(_mm256_cmp_ps(a, b, _CMP_GE_OQ), _mm256_set1_ps(1.0f));
    }
};
struct SltOp {
    // Not simply the opposite of sge: when an operand is NaN, both comparisons are false and both
    // instructions give 0.
    static __m128 apply(__m128 a, __m128 b, __m128) { return _mm_and_ps(_mm_cmplt_ps(a, b), _mm_set1_ps(1.0f)); }
    [[gnu::target("avx2")]] static __m256 wide(__m256 a, __m256 b, __m256)
    {
        return _mm256_and_ps(_mm256_cmp_ps(a, b, _CMP_LT_OQ), _mm256_set1_ps(1.0f));
    }
};
struct CmpOp {
    // -0.0f counts as greater or equal to zero and picks b, so testing the sign bit instead would
    // change the result. NaN picks c.
    static __m128 apply(__m128 a, __m128 b, __m128 c) { return select(_mm_cmpge_ps(a, _mm_setzero_ps()), b, c); }
    [[gnu::target("avx2")]] static __m256 wide(__m256 a, __m256 b, __m256 c)
    {
        return select(_mm256_cmp_ps(a, _mm256_setzero_ps(), _CMP_GE_OQ), b, c);
    }
};

// The temporaries that a run of `program` may read before it has written the components read: only these start
// each run zeroed, as every temporary reads zero until written.
std::uint32_t temporariesReadUnwritten(const ShaderProgram& program)
{
    // Bit k of written[n] is set once component k of r#n has been written in all lanes by an
    // earlier instruction.
    std::uint8_t written[kMaxTemporaries] = {};
    // One bit for each temporary, so kMaxTemporaries cannot grow past 32 without a wider type here
    // and in zeroed_.
    std::uint32_t unwritten = 0;
    // Notes a read of `rows` registers in a row, starting with the one the source names.
    const auto read = [&](const Source& source, unsigned rows) {
        if (source.file != OperandFile::Temporary)
            return;
        std::uint8_t components = 0;
        // Gathers the components the swizzle touches: a swizzle of 0, 0, 1, 1 gives the mask 3, so
        // z and w need not have been written.
        for (const std::uint8_t k : source.swizzle)
            components = std::uint8_t(components | 1U << (k & 3));
        // The bound keeps both the shift and written[] in range: four rows from r30 look at r30
        // and r31 alone. A relative source counts as unwritten whatever came before it.
        for (unsigned row = 0; row < rows && source.index + row < kMaxTemporaries; ++row)
            if (source.relative || (components & ~written[source.index + row]) != 0)
                unwritten |= 1U << (source.index + row);
    };
    for (const Instruction& instruction : program.code) {
        // The second source of these names the first of several registers. Four are assumed even
        // for m3x3, which reads three; the worst that does is zero one register more.
        const bool matrix = instruction.opcode == Opcode::M3x3 || instruction.opcode == Opcode::M4x4 ||
                            instruction.opcode == Opcode::M3x4;
        // The operand is taken here without looking at sourceCount. Should the loop below meet it
        // again, nothing changes, as a read just sets bits.
        if (instruction.opcode == Opcode::Texkill)
            read(instruction.sources[0], 1);
        // Sources are looked at before the destination is noted, so a first instruction that adds
        // to r0 in place still counts as reading r0 unwritten.
        for (unsigned i = 0; i < instruction.sourceCount; ++i)
            read(instruction.sources[i], matrix && i == 1 ? 4 : 1);
        const Destination& target = instruction.destination;
        // A predicated write may skip some lanes, so it proves nothing about the register. For
        // texkill the destination mask names the components tested and nothing is written. Masks
        // add up: writing xy (3) and later zw (12) gives 15, the whole register.
        if (instruction.opcode != Opcode::Texkill && target.file == OperandFile::Temporary &&
            instruction.predication == Predication::None && target.index < kMaxTemporaries)
            written[target.index] = std::uint8_t(written[target.index] | target.mask);
    }
    return unwritten;
}

// Whether a run of `program` may read or write a0 or p0.
bool touchesAddressOrPredicate(const ShaderProgram& program)
{
    // Covers a0 and p0 named outright as operands; their use through relative reads and
    // predication is checked separately below.
    const auto named = [](OperandFile file) { return file == OperandFile::Address || file == OperandFile::Predicate; };
    for (const Instruction& instruction : program.code) {
        if (instruction.opcode == Opcode::Mova || instruction.opcode == Opcode::Setp ||
            instruction.predication != Predication::None || named(instruction.destination.file))
            return true;
        // A relative source reads a0 for its offset even though the file it names is another.
        for (unsigned i = 0; i < instruction.sourceCount; ++i)
            if (instruction.sources[i].relative || named(instruction.sources[i].file))
                return true;
    }
    return false;
}

// A program's runs over `Lanes` lanes: its temporaries, address and predicate registers, and the files it reads
// and writes. The constants a program reads directly are spread across the lanes once per binding, and read as
// registers.
template <std::uint32_t Lanes>
class Machine {
    using Register = LaneRows<Lanes>;
    // How many groups of four fit in the width: 16 lanes would make 4 groups.
    static constexpr std::uint32_t kGroups = Lanes / kShaderLanes;

public:
    // The tables point into this object's own temporaries, and the steps will too, so a Machine
    // must stay at one address. The input and output files get their pointers later, in bindSteps.
    Machine(const ShaderProgram& program, const ShaderConstants& constants, ShaderSampler* sampler)
        : sampler_(sampler)
    {
        readable_[unsigned(OperandFile::Temporary)] = temporaries_;
        writable_[unsigned(OperandFile::Temporary)] = temporaries_;
        bind(program, constants);
    }

    // What depends on the program alone is worked out again only when the program changes.
    void bind(const ShaderProgram& program, const ShaderConstants& constants)
    {
        // Taken on each bind, as the values may differ while the program stays the same. Relative
        // reads go back to constants_ during the run itself.
        constants_ = constants;
        // The program is recognised by its address, so a bound program must not be altered in
        // place: its steps and the facts worked out below would be kept as they were.
        if (&program != program_) {
            program_ = &program;
            zeroed_ = temporariesReadUnwritten(program);
            addressOrPredicate_ = touchesAddressOrPredicate(program);
            spreadRows_ = spreadRows(program);
            // Matrix instructions read up to three registers past the one named, which may lie past the file.
            spread_.assign(program.constantCount + 3, Register{});
            // Taken again after the assign, which may have moved the storage.
            readable_[unsigned(OperandFile::Constant)] = spread_.data();
            // Forgetting the inputs and outputs makes the next run bind its steps afresh. The old
            // steps point at the former program's instructions and at spread_ where it used to be.
            boundInputs_ = nullptr;
            boundOutputs_ = nullptr;
        }
        // Writes into the registers that existing steps already point at, so new constant values
        // need no new steps.
        spreadConstants();
    }

    // `groups` counts groups of four lanes and must not exceed kGroups; `killed` receives one mask
    // for each of them. Steps that span the width work on all the lanes whatever `groups` is, so
    // the registers of idle groups must still be readable and writable memory.
    void run(const LaneInputs<Lanes>& inputs, LaneOutputs<Lanes>& outputs, std::uint32_t groups,
             std::uint32_t* killed)
    {
        // Takes the set bits from the lowest up, as left & (left - 1) drops the lowest one: 0b1010
        // zeroes r1 and then r3.
        for (std::uint32_t left = zeroed_; left != 0; left &= left - 1)
            zero(temporaries_[__builtin_ctz(left)]);
        if (addressOrPredicate_) {
            std::memset(address_, 0, sizeof address_);
            std::memset(predicate_, 0, sizeof predicate_);
        }
        // Kills gather through a run by OR, so they must start from nothing each time.
        std::memset(killed_, 0, sizeof killed_);
        // Steps hold addresses within these two objects. Their contents may change freely between
        // runs, but another object in either place needs new steps.
        if (&inputs != boundInputs_ || &outputs != boundOutputs_)
            bindSteps(inputs, outputs);
        groups_ = groups;
        for (const Step& step : steps_)
            step.run(*this, step);
        // Copies no more than `groups` masks, so the caller's array need be no longer than that.
        for (std::uint32_t group = 0; group < groups; ++group)
            killed[group] = killed_[group];
    }

private:
    // An instruction bound to the registers it reads and writes: the rows of its sources' swizzled components
    // and the sign each is read with, the rows it writes (null where masked), each across all the lanes.
    // Instructions without such a form (relative reads, predication, texld and the rest) run through execute, a
    // group at a time.
    struct Step;
    using StepRun = void (*)(Machine& machine, const Step& step);
    struct Step {
        // Either a form that spans the lanes, sampleStep or executeStep; bound() sees to it that
        // it is not null.
        StepRun run;
        // Points into the program's code. executeStep and sampleStep go back to it, while the
        // arithmetic forms need just the pointers below.
        const Instruction* instruction;
        // The swizzle is already applied: with a swizzle of 1, 0, 2, 3 the first pointer leads to
        // the y lanes. Each pointer is to lane 0.
        const float* sources[3][4];
        // -0.0f in every lane for a source read negated and 0.0f for the others, ready to be XORed
        // in.
        __m128 signs[3];
        float* destination[4];
        bool saturate;
        const Register* coordinates;  // texld in place: what it reads and writes
        Register* sampled;
    };

    // Vector stores: a whole register assigned becomes a slow string store.
    static void zero(Register& reg)
    {
        // The aligned store needs the register's components on 16-byte boundaries, here and
        // wherever lanes are loaded or stored.
        for (auto& component : reg.value)
            for (std::uint32_t lane = 0; lane < Lanes; lane += kShaderLanes)
                _mm_store_ps(component + lane, _mm_setzero_ps());
    }
    // Points the input and output files at `inputs` and `outputs` and binds the steps to them.
    void bindSteps(const LaneInputs<Lanes>& inputs, LaneOutputs<Lanes>& outputs);
    Step bound(const Instruction& instruction);
    template <bool negated>
    static StepRun stepRunFor(Opcode opcode);
    // The forms over four lanes at a time, or eight when `wide`.
    template <bool negated, bool wide>
    static StepRun stepRunIn(Opcode opcode);
    template <class Operation, bool negated, bool wide>
    static StepRun componentwiseForm()
    {
        // The operation and the width are fixed when the step is bound, so running it costs one
        // indirect call and no test of the opcode.
        return wide ? componentwiseStepWide<Operation, negated> : componentwiseStep<Operation, negated>;
    }
    static void executeStep(Machine& machine, const Step& step);
    static void sampleStep(Machine& machine, const Step& step);
    bool samplesInPlace(const Instruction& instruction) const;
    template <class Operation, bool negated>
    static void componentwiseStep(Machine& machine, const Step& step);
    template <unsigned components, bool negated>
    static void dotStep(Machine& machine, const Step& step);
    template <class Operation, bool negated>
    [[gnu::target("avx2")]] static void componentwiseStepWide(Machine& machine, const Step& step);
    template <unsigned components, bool negated>
    [[gnu::target("avx2")]] static void dotStepWide(Machine& machine, const Step& step);
    template <bool negated>
    [[gnu::target("avx2")]] static __m256 sourceWide(const Step& step, unsigned i, unsigned k, std::uint32_t lane);
    // The results of every run of eight lanes, stored after all of them are worked out.
    using WideResults = __m256[(Lanes + 7) / 8][4];
    [[gnu::target("avx2")]] static void storeWide(const Step& step, const WideResults& results);
    template <bool negated>
    static __m128 source(const Step& step, unsigned i, unsigned k, std::uint32_t lane);
    static void store(const Step& step, const Rows& result, std::uint32_t lane);

    // The constant registers the program reads directly, each once, in order.
    static std::vector<std::uint32_t> spreadRows(const ShaderProgram& program);
    void spreadConstants();
    void execute(const Instruction& instruction);
    template <class Operation>
    void componentwise(const Instruction& instruction, Operation operation);
    template <class Operation>
    void eachLane(const Instruction& instruction, Operation operation);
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

    // The source's value in the group: the register itself when read as it stands, else `scratch` filled with it.
    const LaneRegister& operand(const Source& source, LaneRegister& scratch, unsigned row = 0) const;
    // Component k of `reg` in the group.
    float* inGroup(Register& reg, unsigned k) const { return reg.value[k] + group_ * kShaderLanes; }
    // With group_ at 2 this is 8 lanes in, so that a load of four takes lanes 8 to 11.
    const float* inGroup(const Register& reg, unsigned k) const { return reg.value[k] + group_ * kShaderLanes; }
    Rows rows(const Source& source) const;
    const float* constant(std::int64_t index) const;
    std::uint32_t lanesFor(const Instruction& instruction, unsigned component) const;
    // Calls action(component, lane) for each component of the destination's mask in each lane the predicate enables.
    template <class Action>
    void forEachWritten(const Instruction& instruction, Action action) const;
    Register& destination(const Destination& destination);
    void write(const Instruction& instruction, const LaneRegister& result);
    void write(const Instruction& instruction, const Rows& result);

    // Not owned. Steps point at its instructions and constant() reads its definitions, so it must
    // outlive the runs.
    const ShaderProgram* program_ = nullptr;
    ShaderConstants constants_;
    // May be null, which makes texld give a fixed value. It is set at construction and bind leaves
    // it alone.
    ShaderSampler* sampler_;
    std::uint32_t zeroed_ = 0;  // the temporaries each run starts zeroed, bit n for r#n
    bool addressOrPredicate_ = false;  // a0 and p0 start each run zeroed only when the program touches them
    Register temporaries_[kMaxTemporaries] = {};  // a partial batch's other groups run on what they hold
    std::vector<Register> spread_;  // by constant register, those read directly; zeros past the file
    // Worked out with the program and walked again on every bind, to refresh just those registers.
    std::vector<std::uint32_t> spreadRows_;
    // The registers of each file, by OperandFile: those read as lanes (the files up to Constant, whose relative
    // reads go by constant()), and those written as lanes (a0 and p0 are not).
    const Register* readable_[unsigned(OperandFile::Constant) + 1];
    Register* writable_[kOperandFiles] = {};
    // By group: a0, p0 (per component, the lanes where it is true) and the lanes killed.
    std::int32_t address_[kGroups][4][kShaderLanes] = {};
    std::uint32_t predicate_[kGroups][4] = {};
    std::uint32_t killed_[kGroups] = {};
    // Also chooses the part of a0, p0 and killed_ in use, so a method that execute calls never
    // names its group itself.
    std::uint32_t group_ = 0;  // the group that execute runs
    // The groups asked of the current run. executeStep and sampleStep heed it, while the
    // arithmetic forms always take the full width.
    std::uint32_t groups_ = 0;
    // One for each instruction of the program, in its order.
    std::vector<Step> steps_;
    // What the steps are bound to, compared by address in run. Null after a change of program, so
    // that no pair of inputs and outputs can match.
    const LaneInputs<Lanes>* boundInputs_ = nullptr;
    const LaneOutputs<Lanes>* boundOutputs_ = nullptr;
};

// Four floats, because callers of constant() read a whole register through the pointer.
const float kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// The constant register the program reads at `index`: its own definition, the device's, or zeros outside the file.
template <std::uint32_t Lanes>
[[gnu::always_inline]] inline const float* Machine<Lanes>::constant(std::int64_t index) const
{
    // The index is signed and wide so that a negative a0 does not wrap: an offset of -3 from c1
    // gives -2, which reads as zeros.
    if (index < 0 || index >= std::int64_t(program_->constantCount))
        return kZero;
    // A slot of zero or more points at a value that the program defines itself, and this is asked
    // first, so it hides the device's register of the same number.
    const std::int16_t slot = program_->constantSlots[std::size_t(index)];
    if (slot >= 0)
        return program_->definedConstants[std::size_t(slot)].value.data();
    // The device's array may be shorter than the range the program uses. Registers lie four floats
    // apart, so c5 starts at float 20.
    return index < std::int64_t(constants_.count) ? constants_.values + index * 4 : kZero;
}

template <std::uint32_t Lanes>
std::vector<std::uint32_t> Machine<Lanes>::spreadRows(const ShaderProgram& program)
{
    // Marking first and listing afterwards keeps each register once: direct reads of c4 and c6
    // mark 4 to 7 and 6 to 9, and the list is 4 to 9.
    std::vector<bool> read(program.constantCount, false);
    for (const Instruction& instruction : program.code)
        for (unsigned i = 0; i < instruction.sourceCount; ++i) {
            const Source& source = instruction.sources[i];
            // Relative reads find their register lane by lane through constant(), so they need
            // nothing spread.
            if (source.file != OperandFile::Constant || source.relative)
                continue;
            // Matrix instructions read up to three registers past the one named.
            for (unsigned row = 0; row < 4 && source.index + row < program.constantCount; ++row)
                read[source.index + row] = true;
        }
    std::vector<std::uint32_t> rows;
    for (std::uint32_t row = 0; row < program.constantCount; ++row)
        if (read[row])
            rows.push_back(row);
    return rows;
}

template <std::uint32_t Lanes>
void Machine<Lanes>::spreadConstants()
{
    // Registers outside this list keep the zeros that bind gave them, and so do the three past the
    // file, which makes a matrix that runs over the end read zeros there.
    for (const std::uint32_t row : spreadRows_) {
        const float* value = constant(row);
        // Each component is repeated in all the lanes, after which a constant is read exactly as
        // any other register.
        for (unsigned k = 0; k < 4; ++k)
            for (std::uint32_t lane = 0; lane < Lanes; lane += kShaderLanes)
                _mm_store_ps(spread_[row].value[k] + lane, _mm_set1_ps(value[k]));
    }
}

// Whether the source reads its register unchanged, xyzw in order and no sign flip. It does not
// look at `relative`, so callers settle that first.
bool plain(const Source& source)
{
    return source.modifier == SourceModifier::None && source.swizzle[0] == 0 && source.swizzle[1] == 1 &&
           source.swizzle[2] == 2 && source.swizzle[3] == 3;
}

template <std::uint32_t Lanes>
[[gnu::always_inline]] inline const LaneRegister& Machine<Lanes>::operand(const Source& source, LaneRegister& scratch,
                                                                  unsigned row) const
{
    // The result may be the register itself, so callers build their result apart and write it
    // last; otherwise a destination that is also a source would change while being read.
    if (!source.relative) {
        const Register* lanes = readable_[unsigned(source.file)] + source.index + row;
        // A register is one LaneRegister just when the machine is a single group wide. In a wider
        // one the group's lanes lie inside longer rows and have to be copied out.
        if constexpr (Lanes == kShaderLanes)
            if (plain(source))
                return *lanes;
        for (unsigned k = 0; k < 4; ++k)
            std::memcpy(scratch.value[k], inGroup(*lanes, source.swizzle[k]), sizeof scratch.value[k]);
    } else {
        // Each lane has its own a0: with c10 as the base, an offset of 2 in one lane and 5 in the
        // next reads c12 and c15.
        for (unsigned l = 0; l < kShaderLanes; ++l) {
            const float* value =
                constant(std::int64_t(address_[group_][source.relativeComponent][l]) + source.index + row);
            for (unsigned k = 0; k < 4; ++k)
                scratch.value[k][l] = value[source.swizzle[k]];
        }
    }
    // Flips the copy and never the register, as a source with a modifier is not plain and so did
    // not return early above.
    if (source.modifier == SourceModifier::Negate)
        for (auto& component : scratch.value)
            for (float& value : component)
                value = -value;
    return scratch;
}

template <std::uint32_t Lanes>
std::uint32_t Machine<Lanes>::lanesFor(const Instruction& instruction, unsigned component) const
{
    // Without predication each lane of the group is enabled.
    if (instruction.predication == Predication::None)
        return kAllLanes;
    // The destination's component chooses, through the predicate's swizzle, which component of p0
    // guards it. If that holds 0b0011, p0 enables lanes 0 and 1, and the inverted form gives ~3 &
    // 15 = 12, lanes 2 and 3.
    const std::uint32_t lanes = predicate_[group_][instruction.predicateSwizzle[component]];
    return instruction.predication == Predication::P0 ? lanes : ~lanes & kAllLanes;
}

template <std::uint32_t Lanes>
[[gnu::always_inline]] inline typename Machine<Lanes>::Register&
Machine<Lanes>::destination(const Destination& destination)
{
    // The file must have an entry in writable_. a0 and p0 have none, and are written by
    // loadAddress and setPredicate instead.
    return writable_[unsigned(destination.file)][destination.index];
}

template <std::uint32_t Lanes>
[[gnu::always_inline]] inline Rows Machine<Lanes>::rows(const Source& source) const
{
    Rows out;
    // A relative source can take a different register in each lane, so operand gathers it first.
    if (source.relative) {
        LaneRegister scratch;
        const LaneRegister& lanes = operand(source, scratch);
        for (unsigned k = 0; k < 4; ++k)
            out.k[k] = _mm_load_ps(lanes.value[k]);
        return out;
    }
    const Register& lanes = readable_[unsigned(source.file)][source.index];
    for (unsigned k = 0; k < 4; ++k)
        out.k[k] = _mm_load_ps(inGroup(lanes, source.swizzle[k]));
    // XOR with -0.0f flips the sign bit alone, so a zero becomes -0.0f, as it does with the scalar
    // minus in operand.
    if (source.modifier == SourceModifier::Negate)
        for (__m128& component : out.k)
            component = _mm_xor_ps(component, _mm_set1_ps(-0.0f));
    return out;
}

template <std::uint32_t Lanes>
[[gnu::always_inline]] inline void Machine<Lanes>::write(const Instruction& instruction, const Rows& result)
{
    const Destination& target = instruction.destination;
    Register& lanes = destination(target);
    for (unsigned k = 0; k < 4; ++k) {
        // Components outside the mask keep what they held: a mask of 5 writes x and z.
        if (!(target.mask >> k & 1))
            continue;
        __m128 value = result.k[k];
        if (target.saturate) {
            // x > 0 ? (x < 1 ? x : 1) : 0, so NaN gives 0.
            const __m128 one = _mm_set1_ps(1.0f);
            value = _mm_and_ps(_mm_cmpgt_ps(value, _mm_setzero_ps()),
                               select(_mm_cmplt_ps(value, one), value, one));
        }
        // Blending comes after the clamp, so a lane that the predicate disables keeps its old
        // value as it was, even one outside 0 to 1.
        if (instruction.predication != Predication::None)
            value = select(laneMask(lanesFor(instruction, k)), value, _mm_load_ps(inGroup(lanes, k)));
        _mm_store_ps(inGroup(lanes, k), value);
    }
}

template <std::uint32_t Lanes>
void Machine<Lanes>::write(const Instruction& instruction, const LaneRegister& result)
{
    Rows rows;
    for (unsigned k = 0; k < 4; ++k)
        rows.k[k] = _mm_load_ps(result.value[k]);
    // Goes through the other overload, so that mask, clamp and predicate are handled in a single
    // place.
    write(instruction, rows);
}

template <std::uint32_t Lanes>
template <class Operation>
void Machine<Lanes>::componentwise(const Instruction& instruction, Operation operation)
{
    // The sources are copied into rows before anything is written, so the destination may be one
    // of them, swizzled or not.
    const Rows a = rows(instruction.sources[0]);
    // A source the instruction lacks is replaced by the first, just to have something to pass; the
    // operation ignores it.
    const Rows b = instruction.sourceCount > 1 ? rows(instruction.sources[1]) : a;
    const Rows c = instruction.sourceCount > 2 ? rows(instruction.sources[2]) : a;
    Rows result;
    for (unsigned k = 0; k < 4; ++k)
        result.k[k] = operation(a.k[k], b.k[k], c.k[k]);
    write(instruction, result);
}

// An operation without a form across the lanes, taken lane by lane.
template <std::uint32_t Lanes>
template <class Operation>
void Machine<Lanes>::eachLane(const Instruction& instruction, Operation operation)
{
    // Built on componentwise so that swizzle, sign, mask, clamp and predicate behave as they do
    // for the vector operations.
    componentwise(instruction, [&](__m128 a, __m128, __m128) {
        alignas(16) float values[kShaderLanes];
        _mm_store_ps(values, a);
        for (float& value : values)
            value = operation(value);
        return _mm_load_ps(values);
    });
}

// Scalar instructions read the last component of the swizzled source: the replicated one, or w unswizzled.
template <std::uint32_t Lanes>
template <class Operation>
void Machine<Lanes>::scalar(const Instruction& instruction, Operation operation)
{
    LaneRegister scratch[2], result;
    const LaneRegister& a = operand(instruction.sources[0], scratch[0]);
    // With one source b is the same register as a, and the operations of one operand ignore it.
    const LaneRegister& b = instruction.sourceCount > 1 ? operand(instruction.sources[1], scratch[1]) : a;
    for (unsigned l = 0; l < kShaderLanes; ++l) {
        const float value = operation(a.value[3][l], b.value[3][l]);
        // The one value goes to all four components, and the mask in write chooses which of them
        // are kept.
        for (auto& component : result.value)
            component[l] = value;
    }
    write(instruction, result);
}

float dotOf(const LaneRegister& a, const LaneRegister& b, unsigned lane, unsigned components)
{
    // Adds up from x, in the order that dot and the dot steps use. Floating-point sums depend on
    // their order, so changing one alone would make the same product differ between instructions.
    float sum = a.value[0][lane] * b.value[0][lane];
    for (unsigned k = 1; k < components; ++k)
        sum = sum + a.value[k][lane] * b.value[k][lane];
    return sum;
}

template <std::uint32_t Lanes>
void Machine<Lanes>::dot(const Instruction& instruction, unsigned components)
{
    const Rows a = rows(instruction.sources[0]);
    const Rows b = rows(instruction.sources[1]);
    __m128 sum = _mm_mul_ps(a.k[0], b.k[0]);
    for (unsigned k = 1; k < components; ++k)
        sum = _mm_add_ps(sum, _mm_mul_ps(a.k[k], b.k[k]));
    // The sum is offered to all four components, and the mask decides where it lands.
    write(instruction, Rows{{sum, sum, sum, sum}});
}

// m3x3, m4x4, m3x4: component n is the dot product with the register `n` after the second source.
template <std::uint32_t Lanes>
void Machine<Lanes>::matrix(const Instruction& instruction, unsigned components, unsigned rows)
{
    // Starts as zeros, since m3x3 fills three components and a mask that names w would otherwise
    // store an undefined value.
    LaneRegister scratch[2], result{};
    const LaneRegister& vector = operand(instruction.sources[0], scratch[0]);
    for (unsigned n = 0; n < rows; ++n) {
        // With c8 as the second source, y is the product with c9. scratch[1] is used again for
        // each row, so a row must be finished with before the next is fetched.
        const LaneRegister& row = operand(instruction.sources[1], scratch[1], n);
        for (unsigned l = 0; l < kShaderLanes; ++l)
            result.value[n][l] = dotOf(vector, row, l, components);
    }
    write(instruction, result);
}

template <std::uint32_t Lanes>
void Machine<Lanes>::normalise(const Instruction& instruction)
{
    LaneRegister scratch, result;
    const LaneRegister& a = operand(instruction.sources[0], scratch);
    for (unsigned l = 0; l < kShaderLanes; ++l) {
        // The length comes from x, y and z, but w is scaled too: (3, 0, 4, 10) has length 5 and
        // gives about (0.6, 0, 0.8, 2).
        const float scale = 1.0f / std::sqrt(dotOf(a, a, l, 3));
        for (unsigned k = 0; k < 4; ++k)
            result.value[k][l] = a.value[k][l] * scale;
    }
    write(instruction, result);
}

template <std::uint32_t Lanes>
void Machine<Lanes>::cross(const Instruction& instruction)
{
    // The loop fills x, y and z; w stays zero for a mask that includes it.
    LaneRegister scratch[2], result{};
    const LaneRegister& a = operand(instruction.sources[0], scratch[0]);
    const LaneRegister& b = operand(instruction.sources[1], scratch[1]);
    for (unsigned l = 0; l < kShaderLanes; ++l)
        for (unsigned k = 0; k < 3; ++k) {
            // The indices wrap around: for k = 0 they are 1 and 2, giving a.y * b.z - a.z * b.y,
            // and for k = 2 they are 0 and 1.
            const unsigned next = (k + 1) % 3, last = (k + 2) % 3;
            result.value[k][l] = a.value[next][l] * b.value[last][l] - a.value[last][l] * b.value[next][l];
        }
    write(instruction, result);
}

// sincos (the 2_x form): x the cosine and y the sine of the replicated component; the constant operands are not
// needed at full precision.
template <std::uint32_t Lanes>
void Machine<Lanes>::sineCosine(const Instruction& instruction)
{
    // z and w stay zero, and are stored only if the mask names them.
    LaneRegister scratch, result{};
    const LaneRegister& a = operand(instruction.sources[0], scratch);
    for (unsigned l = 0; l < kShaderLanes; ++l) {
        // Component 3 of the swizzled source is the replicated one, as in scalar.
        result.value[0][l] = std::cos(a.value[3][l]);
        result.value[1][l] = std::sin(a.value[3][l]);
    }
    write(instruction, result);
}

template <std::uint32_t Lanes>
template <class Action>
void Machine<Lanes>::forEachWritten(const Instruction& instruction, Action action) const
{
    for (unsigned k = 0; k < 4; ++k) {
        if (!(instruction.destination.mask >> k & 1))
            continue;
        // Asked for each component, because the predicate's swizzle may guard each with a
        // different component of p0.
        const std::uint32_t enabled = lanesFor(instruction, k);
        for (unsigned l = 0; l < kShaderLanes; ++l)
            if (enabled >> l & 1)
                action(k, l);
    }
}

template <std::uint32_t Lanes>
void Machine<Lanes>::loadAddress(const Instruction& instruction)
{
    LaneRegister scratch;
    const LaneRegister& a = operand(instruction.sources[0], scratch);
    // Stored straight into address_, as a0 holds integers and has no lane register for write to
    // reach. Lanes and components left out keep their former offsets.
    forEachWritten(instruction, [&](unsigned k, unsigned l) { address_[group_][k][l] = addressOf(a.value[k][l]); });
}

bool compare(Comparison comparison, float a, float b)
{
    // With a NaN operand each of these is false except Ne, which is true.
    switch (comparison) {
    case Comparison::Gt: return a > b;
    case Comparison::Eq: return a == b;
    case Comparison::Ge: return a >= b;
    case Comparison::Lt: return a < b;
    case Comparison::Ne: return a != b;
    case Comparison::Le: return a <= b;
    }
    // Reached when the control value is none of the six, which then compares as false.
    return false;
}

// setp: a predicated setp reads p0 as it was before the instruction.
template <std::uint32_t Lanes>
void Machine<Lanes>::setPredicate(const Instruction& instruction)
{
    LaneRegister scratch[2];
    const LaneRegister& a = operand(instruction.sources[0], scratch[0]);
    const LaneRegister& b = operand(instruction.sources[1], scratch[1]);
    const auto comparison = Comparison(instruction.control);
    std::uint32_t next[4];
    // Starts from the present p0, so components and lanes that are not written keep their value.
    // Writing into the copy matters when a component is guarded by another: if y is guarded by
    // p0.x, it must see x as it was before this instruction changed it.
    std::memcpy(next, predicate_[group_], sizeof next);
    forEachWritten(instruction, [&](unsigned k, unsigned l) {
        const std::uint32_t lane = 1U << l;
        // Sets or clears this lane's bit alone: for lane 2, with next at 0b0011, true gives 0b0111
        // and false leaves 0b0011.
        next[k] = compare(comparison, a.value[k][l], b.value[k][l]) ? next[k] | lane : next[k] & ~lane;
    });
    std::memcpy(predicate_[group_], next, sizeof next);
}

// texld: with no sampler a texture reads as an unbound one, (0, 0, 0, 1).
template <std::uint32_t Lanes>
void Machine<Lanes>::sample(const Instruction& instruction)
{
    LaneRegister scratch, result;
    const LaneRegister& coordinates = operand(instruction.sources[0], scratch);
    if (sampler_) {
        // The second source names the sampler by its index; no register is read for it. The result
        // goes to a local first, since it may still be masked, clamped or predicated.
        sampler_->sample(instruction.sources[1].index, TexldVariant(instruction.control), coordinates, result);
    } else {
        for (unsigned k = 0; k < 4; ++k)
            for (float& value : result.value[k])
                value = k == 3 ? 1.0f : 0.0f;
    }
    write(instruction, result);
}

// texkill: a lane dies when any of the components named by the operand's mask is below zero.
template <std::uint32_t Lanes>
void Machine<Lanes>::kill(const Instruction& instruction)
{
    LaneRegister scratch;
    const LaneRegister& a = operand(instruction.sources[0], scratch);
    // The destination mask names the components to test here, and a predicate can spare a lane.
    forEachWritten(instruction, [&](unsigned k, unsigned l) {
        // Kills add up over the program's texkills. The lane's later instructions still run, and
        // the mask is just reported at the end. -0.0f and NaN are not below zero and do not kill.
        if (a.value[k][l] < 0.0f)
            killed_[group_] |= 1U << l;
    });
}

template <std::uint32_t Lanes>
void Machine<Lanes>::bindSteps(const LaneInputs<Lanes>& inputs, LaneOutputs<Lanes>& outputs)
{
    // The tables must be complete before any step is bound, as bound() takes addresses from them
    // and treats a file without an entry as one it cannot write directly.
    readable_[unsigned(OperandFile::Input)] = inputs.v.data();
    readable_[unsigned(OperandFile::Texture)] = inputs.t.data();
    writable_[unsigned(OperandFile::Position)] = &outputs.position;
    writable_[unsigned(OperandFile::Fog)] = &outputs.fog;
    writable_[unsigned(OperandFile::PointSize)] = &outputs.pointSize;
    writable_[unsigned(OperandFile::Colour)] = outputs.colours.data();
    writable_[unsigned(OperandFile::TexCoord)] = outputs.texCoords.data();
    writable_[unsigned(OperandFile::Target)] = outputs.targets.data();
    writable_[unsigned(OperandFile::Depth)] = &outputs.depth;
    // Remembered so that run can tell when these steps still fit.
    boundInputs_ = &inputs;
    boundOutputs_ = &outputs;
    steps_.clear();
    // References into the program's own code, not to copies, because each step keeps the address
    // of its instruction.
    for (const Instruction& instruction : program_->code)
        steps_.push_back(bound(instruction));
}

template <std::uint32_t Lanes>
void Machine<Lanes>::executeStep(Machine& machine, const Step& step)
{
    // Each group goes through the whole instruction before the next. Groups share no lanes, so
    // their order does not affect the results.
    for (machine.group_ = 0; machine.group_ < machine.groups_; ++machine.group_)
        machine.execute(*step.instruction);
    // Leaves the index on a valid group rather than one past the last.
    machine.group_ = 0;
}

// The form across the lanes of the instructions that have one, or null; `negated` when a source is read negated.
template <std::uint32_t Lanes>
template <bool negated>
typename Machine<Lanes>::StepRun Machine<Lanes>::stepRunFor(Opcode opcode)
{
    // The wide forms step through eight lanes at a time, so a machine of four lanes does not even
    // instantiate them. The processor is asked while binding, not on each run.
    if constexpr (Lanes % 8 == 0)
        if (hasAvx2())
            return stepRunIn<negated, true>(opcode);
    return stepRunIn<negated, false>(opcode);
}

template <std::uint32_t Lanes>
template <bool negated, bool wide>
typename Machine<Lanes>::StepRun Machine<Lanes>::stepRunIn(Opcode opcode)
{
    switch (opcode) {
    case Opcode::Mov: return componentwiseForm<MovOp, negated, wide>();
    case Opcode::Add: return componentwiseForm<AddOp, negated, wide>();
    case Opcode::Mul: return componentwiseForm<MulOp, negated, wide>();
    case Opcode::Mad: return componentwiseForm<MadOp, negated, wide>();
    case Opcode::Min: return componentwiseForm<MinOp, negated, wide>();
    case Opcode::Max: return componentwiseForm<MaxOp, negated, wide>();
    case Opcode::Abs: return componentwiseForm<AbsOp, negated, wide>();
    case Opcode::Sge: return componentwiseForm<SgeOp, negated, wide>();
    case Opcode::Slt: return componentwiseForm<SltOp, negated, wide>();
    case Opcode::Cmp: return componentwiseForm<CmpOp, negated, wide>();
    case Opcode::Dp3: return wide ? dotStepWide<3, negated> : dotStep<3, negated>;
    case Opcode::Dp4: return wide ? dotStepWide<4, negated> : dotStep<4, negated>;
    // No form across the lanes, so bound() leaves such an instruction to execute.
    default: return nullptr;
    }
}

// texld straight into its destination: the whole register written as the sampler gives it, the coordinates read as
// they stand from another register.
template <std::uint32_t Lanes>
bool Machine<Lanes>::samplesInPlace(const Instruction& instruction) const
{
    const Source& coordinates = instruction.sources[0];
    const Destination& target = instruction.destination;
    // The sampler writes straight into the register, bypassing write(), so nothing may be left for
    // write() to do: no mask, clamp or predicate. The coordinates must be a register readable as
    // it stands, and a different one from the destination, which would otherwise be overwritten
    // while still being read.
    return instruction.opcode == Opcode::Texld && sampler_ && instruction.predication == Predication::None &&
           target.mask == 0xF && !target.saturate && writable_[unsigned(target.file)] && !coordinates.relative &&
           coordinates.file <= OperandFile::Constant && plain(coordinates) &&
           (coordinates.file != target.file || coordinates.index != target.index);
}

template <std::uint32_t Lanes>
void Machine<Lanes>::sampleStep(Machine& machine, const Step& step)
{
    const Instruction& instruction = *step.instruction;
    // A single group is a plain LaneRegister and takes the sampler's ordinary call. The wider
    // machine hands over whole registers at once, with the number of groups in use.
    if constexpr (Lanes == kShaderLanes) {
        machine.sampler_->sample(instruction.sources[1].index, TexldVariant(instruction.control), *step.coordinates,
                                 *step.sampled);
    } else {
        machine.sampler_->sampleBatch(instruction.sources[1].index, TexldVariant(instruction.control),
                                      *step.coordinates, *step.sampled, machine.groups_);
    }
}

template <std::uint32_t Lanes>
typename Machine<Lanes>::Step Machine<Lanes>::bound(const Instruction& instruction)
{
    Step step{};
    // The fallback that can run any instruction. It is set first, so that each early return below
    // still hands back a step that works.
    step.run = executeStep;
    step.instruction = &instruction;
    if (samplesInPlace(instruction)) {
        step.run = sampleStep;
        // Both addresses are settled now, so the step itself looks nothing up.
        step.coordinates = &readable_[unsigned(instruction.sources[0].file)][instruction.sources[0].index];
        step.sampled = &destination(instruction.destination);
        return step;
    }
    bool negated = false;
    for (unsigned i = 0; i < instruction.sourceCount; ++i) {
        const Source& source = instruction.sources[i];
        // readable_ ends at Constant, so a later file must be turned away before it is used as an
        // index. A relative source has no single register to point at.
        if (source.relative || source.file > OperandFile::Constant ||
            (source.modifier != SourceModifier::None && source.modifier != SourceModifier::Negate))
            return step;
        // One negated source is enough to choose the form that applies signs to all of them; steps
        // without any skip that work.
        negated = negated || source.modifier == SourceModifier::Negate;
    }
    const StepRun form = negated ? stepRunFor<true>(instruction.opcode) : stepRunFor<false>(instruction.opcode);
    // The forms store without looking at a predicate, so predicated instructions keep to execute.
    if (!form || instruction.predication != Predication::None || !writable_[unsigned(instruction.destination.file)])
        return step;
    // The componentwise forms load three operands whatever the operation, so each needs valid
    // pointers: a mov with one source has it repeated in places 1 and 2.
    for (unsigned i = 0; i < 3; ++i) {
        const Source& source = instruction.sources[i < instruction.sourceCount ? i : 0];
        const Register& lanes = readable_[unsigned(source.file)][source.index];
        // Resolving the swizzle into pointers makes any swizzle as cheap as none when the step
        // runs.
        for (unsigned k = 0; k < 4; ++k)
            step.sources[i][k] = lanes.value[source.swizzle[k]];
        step.signs[i] = _mm_set1_ps(source.modifier == SourceModifier::Negate ? -0.0f : 0.0f);
    }
    Register& target = destination(instruction.destination);
    // Null marks a component outside the mask, and the stores skip it.
    for (unsigned k = 0; k < 4; ++k)
        step.destination[k] = instruction.destination.mask >> k & 1 ? target.value[k] : nullptr;
    step.saturate = instruction.destination.saturate;
    // Chosen last, once all that the form reads is in place.
    step.run = form;
    return step;
}

// Writes every component before any is stored, as a destination may be read by a later component.
template <std::uint32_t Lanes>
[[gnu::always_inline]] inline void Machine<Lanes>::store(const Step& step, const Rows& result, std::uint32_t lane)
{
    for (unsigned k = 0; k < 4; ++k) {
        if (!step.destination[k])
            continue;
        __m128 value = result.k[k];
        if (step.saturate) {
            const __m128 one = _mm_set1_ps(1.0f);
            // The same clamp as in write, so an instruction gives the same value by either path:
            // -1 becomes 0, 0.25 stays, 3 becomes 1, and NaN fails the first comparison and
            // becomes 0.
            value = _mm_and_ps(_mm_cmpgt_ps(value, _mm_setzero_ps()), select(_mm_cmplt_ps(value, one), value, one));
        }
        _mm_store_ps(step.destination[k] + lane, value);
    }
}

// Component k of source i from `lane` on; its sign flipped where the source is read negated, when any source is.
template <std::uint32_t Lanes>
template <bool negated>
[[gnu::always_inline]] inline __m128 Machine<Lanes>::source(const Step& step, unsigned i, unsigned k,
                                                            std::uint32_t lane)
{
    const __m128 value = _mm_load_ps(step.sources[i][k] + lane);
    // `negated` is known at compile time, so the plain form contains neither the test nor the XOR.
    return negated ? _mm_xor_ps(value, step.signs[i]) : value;
}

template <std::uint32_t Lanes>
template <class Operation, bool negated>
void Machine<Lanes>::componentwiseStep(Machine&, const Step& step)
{
    for (std::uint32_t lane = 0; lane < Lanes; lane += kShaderLanes) {
        // The four components are worked out before any is stored, so a mov that swaps x and y of
        // one register reads both old values. Storing before the next four lanes are read does no
        // harm, as a lane's result depends on that lane alone.
        Rows result;
        for (unsigned k = 0; k < 4; ++k)
            result.k[k] = Operation::apply(source<negated>(step, 0, k, lane), source<negated>(step, 1, k, lane),
                                           source<negated>(step, 2, k, lane));
        store(step, result, lane);
    }
}

template <std::uint32_t Lanes>
template <unsigned components, bool negated>
void Machine<Lanes>::dotStep(Machine&, const Step& step)
{
    for (std::uint32_t lane = 0; lane < Lanes; lane += kShaderLanes) {
        __m128 sum = _mm_mul_ps(source<negated>(step, 0, 0, lane), source<negated>(step, 1, 0, lane));
        // Adds in the same order as dot, so that the step and execute round alike.
        for (unsigned k = 1; k < components; ++k)
            sum = _mm_add_ps(sum, _mm_mul_ps(source<negated>(step, 0, k, lane), source<negated>(step, 1, k, lane)));
        store(step, Rows{{sum, sum, sum, sum}}, lane);
    }
}

template <std::uint32_t Lanes>
template <bool negated>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 Machine<Lanes>::sourceWide(const Step& step, unsigned i,
                                                                                    unsigned k, std::uint32_t lane)
{
    // The aligned load needs 32-byte boundaries, so the registers must be aligned for eight floats
    // and `lane` must be a multiple of 8.
    const __m256 value = _mm256_load_ps(step.sources[i][k] + lane);
    // The four signs are alike, so repeating them in both halves covers the eight lanes.
    return negated ? _mm256_xor_ps(value, _mm256_broadcast_ps(&step.signs[i])) : value;
}

// Every source of every run is read before any result is stored (the stores may alias anything the step points
// at, so that loading its pointers once takes this order); each destination pointer is then read once.
template <std::uint32_t Lanes>
[[gnu::target("avx2"), gnu::always_inline]] inline void Machine<Lanes>::storeWide(const Step& step,
                                                                                 const WideResults& results)
{
    // Copied to a local before the stores, after which the compiler need not assume that a store
    // changed it.
    const bool saturate = step.saturate;
    for (unsigned k = 0; k < 4; ++k) {
        float* const to = step.destination[k];
        if (!to)
            continue;
        for (std::uint32_t run = 0; run < Lanes / 8; ++run) {
            __m256 value = results[run][k];
            if (saturate) {
                const __m256 one = _mm256_set1_ps(1.0f);
                // Ordered comparisons, so NaN gives 0 here as in the four-lane store.
                value = _mm256_and_ps(_mm256_cmp_ps(value, _mm256_setzero_ps(), _CMP_GT_OQ),
                                      select(_mm256_cmp_ps(value, one, _CMP_LT_OQ), value, one));
            }
            _mm256_store_ps(to + 8 * run, value);
        }
    }
}

template <std::uint32_t Lanes>
template <class Operation, bool negated>
[[gnu::target("avx2")]] void Machine<Lanes>::componentwiseStepWide(Machine&, const Step& step)
{
    // Holds the whole register's result, so that the loads all come before the stores. For 16
    // lanes it has (16 + 7) / 8 = 2 runs.
    WideResults results;
    for (std::uint32_t run = 0; run < Lanes / 8; ++run)
        for (unsigned k = 0; k < 4; ++k)
            results[run][k] = Operation::wide(sourceWide<negated>(step, 0, k, 8 * run),
                                              sourceWide<negated>(step, 1, k, 8 * run),
                                              sourceWide<negated>(step, 2, k, 8 * run));
    storeWide(step, results);
}

template <std::uint32_t Lanes>
template <unsigned components, bool negated>
[[gnu::target("avx2")]] void Machine<Lanes>::dotStepWide(Machine&, const Step& step)
{
    WideResults results;
    for (std::uint32_t run = 0; run < Lanes / 8; ++run) {
        const std::uint32_t lane = 8 * run;
        __m256 sum = _mm256_mul_ps(sourceWide<negated>(step, 0, 0, lane), sourceWide<negated>(step, 1, 0, lane));
        for (unsigned k = 1; k < components; ++k)
            sum = _mm256_add_ps(sum, _mm256_mul_ps(sourceWide<negated>(step, 0, k, lane),
                                                   sourceWide<negated>(step, 1, k, lane)));
        // The same sum for each component, and storeWide skips those outside the mask.
        for (unsigned k = 0; k < 4; ++k)
            results[run][k] = sum;
    }
    storeWide(step, results);
}

template <std::uint32_t Lanes>
void Machine<Lanes>::execute(const Instruction& instruction)
{
    // Opcodes that have a step form appear here too, because their predicated or relative uses
    // still come this way, one group at a time.
    switch (instruction.opcode) {
    case Opcode::Mov: return componentwise(instruction, MovOp::apply);
    case Opcode::Add: return componentwise(instruction, AddOp::apply);
    case Opcode::Mul: return componentwise(instruction, MulOp::apply);
    case Opcode::Mad: return componentwise(instruction, MadOp::apply);
    case Opcode::Min: return componentwise(instruction, MinOp::apply);
    case Opcode::Max: return componentwise(instruction, MaxOp::apply);
    // Applied lane by lane, as it is a scalar function with no vector form here.
    case Opcode::Frc: return eachLane(instruction, fraction);
    case Opcode::Abs: return componentwise(instruction, AbsOp::apply);
    case Opcode::Sge: return componentwise(instruction, SgeOp::apply);
    case Opcode::Slt: return componentwise(instruction, SltOp::apply);
    case Opcode::Cmp: return componentwise(instruction, CmpOp::apply);
    // The lambdas take a second operand because scalar passes two; pow is the one that uses it.
    case Opcode::Rcp: return scalar(instruction, [](float a, float) { return reciprocal(a); });
    case Opcode::Rsq: return scalar(instruction, [](float a, float) { return reciprocalSquareRoot(a); });
    case Opcode::Log: return scalar(instruction, [](float a, float) { return logarithm(a); });
    case Opcode::Exp: return scalar(instruction, [](float a, float) { return exponential(a); });
    case Opcode::Pow: return scalar(instruction, [](float a, float b) { return power(a, b); });
    case Opcode::Dp3: return dot(instruction, 3);
    case Opcode::Dp4: return dot(instruction, 4);
    // The numbers are the components in each dot product and then the registers taken as rows:
    // m3x4 makes four products of three components, so it fills w as well.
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

// A nested class defined here lets LaneRunner own a Machine through a pointer, although Machine is
// local to this file. It adds nothing but the inherited constructors.
template <std::uint32_t Lanes>
class LaneRunner<Lanes>::Runs : public Machine<Lanes> {
    using Machine<Lanes>::Machine;
};

// The heap allocation also keeps the machine at one address, which its tables and steps rely on.
template <std::uint32_t Lanes>
LaneRunner<Lanes>::LaneRunner(const ShaderProgram& program, const ShaderConstants& constants, ShaderSampler* sampler)
    : runs_(std::make_unique<Runs>(program, constants, sampler))
{
}

// Defined here, where Runs is a complete type, as destroying a unique_ptr to it requires.
template <std::uint32_t Lanes>
LaneRunner<Lanes>::~LaneRunner() = default;

template <std::uint32_t Lanes>
void LaneRunner<Lanes>::bind(const ShaderProgram& program, const ShaderConstants& constants)
{
    // Cheap when the program is the one already bound: the constants are spread again and the
    // steps are kept.
    runs_->bind(program, constants);
}

template <std::uint32_t Lanes>
void LaneRunner<Lanes>::run(const LaneInputs<Lanes>& inputs, LaneOutputs<Lanes>& outputs, std::uint32_t groups,
                            std::uint32_t* killed)
{
    // Passing the same two objects each time lets the bound steps be used again; their contents
    // are free to change between calls.
    runs_->run(inputs, outputs, groups, killed);
}

// The member definitions live in this file, so the widths instantiated here are the ones that
// others can link against.
template class LaneRunner<kShaderLanes>;
template class LaneRunner<kBatchLanes>;

std::uint32_t runShader(const ShaderProgram& program, const ShaderInputs& inputs, const ShaderConstants& constants,
                        ShaderSampler* sampler, ShaderOutputs& outputs, std::uint32_t activeMask)
{
    // The runner lasts for this one call, so its binding is done anew each time; a caller with
    // many groups to run does better to keep a runner of its own.
    return ShaderRunner(program, constants, sampler).run(inputs, outputs, activeMask);
}

}
