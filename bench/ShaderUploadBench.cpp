// Vuld program upload: validation alone beside legalisation and the whole upload path down to the device's
// shader objects, per program over a generated corpus.
#include "quelt3d/shaders/Legaliser.h"
#include "quelt3d/shaders/ProgramUsage.h"
#include "quelt3d/shaders/ShaderBuilderD3D9.h"
#include "quelt3d/shaders/SoftwareDeviceD3D9.h"
#include "quelt3d/shaders/Validator.h"
#include "quelt3d/shaders/VuldFormat.h"
#include "quelt3d/shaders/VuldOpcodes.h"
#include "quelt3d/shaders/tests/ProgramGenerator.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace quelt3d::shaders;

// Measures program upload in three widening steps over one corpus of 512 vertex and fragment
// program pairs: validation, legalisation, and the path to created shaders. The corpus is
// generated once from a fixed seed, with each vertex program extended so that its pair can link.
// An iteration goes through the whole corpus and counts two programs for each pair, so the item
// rates of the benchmarks can be compared directly.
struct ProgramPair {
    std::vector<std::uint8_t> vertex;
    std::vector<std::uint8_t> fragment;
};

// A vertex program that also writes every varying in full, so that any fragment program links to it.
std::vector<std::uint8_t> linkable(std::vector<std::uint8_t> vertex)
{
    // The moves go at the end of the program, so they come after whatever the generated
    // instructions wrote to the eight varyings. Each copies attribute 0 unchanged.
    for (std::uint16_t v = 0; v < 8; ++v) {
        Instruction move;
        move.opcode = opMov;
        move.destination = {v, fullMask, varyingRegister};
        move.source[0] = {0, 0, identitySwizzle, attributeRegister, 0, 0, 0};
        // Makes room for one token and encodes into that last stretch. The data pointer is fetched
        // after the resize, which may have moved the buffer.
        vertex.resize(vertex.size() + tokenSize);
        encodeInstruction(move, vertex.data() + vertex.size() - tokenSize);
    }
    return vertex;
}

const std::vector<ProgramPair>& corpus()
{
    static const std::vector<ProgramPair> pairs = [] {
        testing::ProgramGenerator generator(42);
        std::vector<ProgramPair> generated;
        // The braced pair is evaluated from left to right, so the vertex program is always drawn
        // from the generator before the fragment program and the sequence does not depend on the
        // compiler.
        for (int i = 0; i < 512; ++i)
            generated.push_back({linkable(generator.program(vertexProgram, 40)), generator.program(fragmentProgram, 40)});
        return generated;
    }();
    return pairs;
}

void BM_ValidateProgram(benchmark::State& state)
{
    ValidationRecord record;
    for (auto _ : state) {
        for (const ProgramPair& pair : corpus()) {
            benchmark::DoNotOptimize(ValidateProgram(pair.vertex.data(), pair.vertex.size(), false, 1, record));
            benchmark::DoNotOptimize(ValidateProgram(pair.fragment.data(), pair.fragment.size(), false, 1, record));
        }
    }
    // 512 pairs make 1,024 items an iteration.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(corpus().size()) * 2);
}
BENCHMARK(BM_ValidateProgram);

void BM_Legalise(benchmark::State& state)
{
    // The argument comes from the registration: 0 for the plain flags, 1 for the strict flag of
    // each stage added to them.
    const bool strict = state.range(0) != 0;
    std::vector<std::uint8_t> output;
    for (auto _ : state) {
        for (const ProgramPair& pair : corpus()) {
            LegaliseProgram(pair.vertex.data(), pair.vertex.size(),
                legalise::vertexFlags | (strict ? legalise::strictVertex : 0), output);
            LegaliseProgram(pair.fragment.data(), pair.fragment.size(),
                legalise::fragmentFlags | (strict ? legalise::strictFragment : 0), output);
            benchmark::DoNotOptimize(output.data());
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(corpus().size()) * 2);
}
BENCHMARK(BM_Legalise)->Arg(0)->Arg(1);

// The program upload of the Direct3D 9 render stage: pair validation with analysis and linkage, then per
// program legalisation, translation, measuring and the limit check, and the device's creation of both shaders.
void BM_ProgramUploadPath(benchmark::State& state)
{
    const bool strict = state.range(0) != 0;
    // One device serves all iterations and is released after the loop, so its creation is not
    // repeated for each pair.
    IDirect3DDevice9* device = CreateSoftwareDevice();
    ProgramUsage vertexUsage;
    ProgramUsage fragmentUsage;
    ValidationRecord record;
    VuldError error;
    std::int64_t created = 0;
    for (auto _ : state) {
        for (const ProgramPair& pair : corpus()) {
            // Must come before the translation: it is given both usage records, and translate
            // reads them for the same pair.
            ValidateProgramPair(vertexUsage, fragmentUsage, pair.fragment.data(), pair.fragment.size(),
                pair.vertex.data(), pair.vertex.size(), 1, record);
            ShaderBuilderD3D9 builder(strict, false);
            builder.setDevice(*device);
            // The chain stops at the first step that fails, so a fragment program is translated
            // only after its vertex program has passed the limits. The flag of checkLimits is true
            // for the vertex program and false for the fragment program.
            const bool translated = builder.translate(vertexProgram, pair.vertex.data(), pair.vertex.size(), vertexUsage)
                && builder.checkLimits(error, true)
                && builder.translate(fragmentProgram, pair.fragment.data(), pair.fragment.size(), fragmentUsage)
                && builder.checkLimits(error, false);
            if (translated && builder.takeShader())
                ++created;
        }
    }
    device->Release();
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(corpus().size()) * 2);
    // Divided by the iterations, this is the number of pairs in one pass of the corpus that
    // yielded a shader, at most 512. A low figure means the time covers many uploads cut short.
    state.counters["created"] = benchmark::Counter(double(created) / double(state.iterations()));
}
BENCHMARK(BM_ProgramUploadPath)->Arg(0)->Arg(1);

}
