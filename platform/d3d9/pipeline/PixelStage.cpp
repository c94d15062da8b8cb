// Shades a primitive's pixels in batches of 2x2 quads and hands the lanes that survive to the output merger.
#include "platform/d3d9/pipeline/PixelStage.h"

#include "platform/d3d9/pipeline/LineRasterizer.h"

#include <cstring>
#include <type_traits>

namespace d3d9sw {

// Turns triangles and lines into shaded quads for the output merger. Each draw call sets up the
// interpolation planes, walks the covered quads and queues them in pending_ and origins_; a full
// batch, or the end of the primitive, sends them through interpolation, the shader and the merger.
// Depth and stencil are tested at queueing when earlyDepth_ holds, otherwise after the shader has
// run. rows_ keeps pointers into *inputs_, so that allocation must stay in place while a program
// is bound.
PixelStage::PixelStage(const ShaderProgram& program, const ShaderConstants& constants, TextureSampler& sampler,
                       OutputMerger& merger)
    : constants_(constants),
      sampler_(sampler),
      merger_(&merger),
      shader_(program, constants_, &sampler_),
      inputs_(std::make_unique<LaneInputs<kBatchLanes>>()),
      outputs_(std::make_unique<LaneOutputs<kBatchLanes>>())
{
    bindProgram(program);
}

// No quads are carried over, since every draw ends with shadeBatch, which leaves pendingCount_ at
// 0. What is derived from the program is rebuilt only when its address differs from the last one
// bound.
void PixelStage::bind(const ShaderProgram& program, const ShaderConstants& constants, TextureSampler& sampler,
                      OutputMerger& merger)
{
    constants_ = constants;
    sampler_.bind(sampler);
    merger_ = &merger;
    shader_.bind(program, constants_);
    if (&program != program_)
        bindProgram(program);
}

void PixelStage::bindProgram(const ShaderProgram& program)
{
    program_ = &program;
    varyings_ = 0;
    // Texture inputs take bits 0 to 7 and colour inputs follow: colour input 1 sets bit 8 + 1 = 9.
    for (const DeclaredInput& input : program.inputs)
        varyings_ |= 1U << (input.file == InputFile::Texture ? input.index : kColourVarying + input.index);
    // The count restarts because a rebind fills the same table again. Planes are numbered four to
    // a varying, so component 3 of varying 9 is plane 39.
    rows_.count = 0;
    for (int varying = 0; varying < kVaryings; ++varying) {
        if (!(varyings_ >> varying & 1))
            continue;
        LaneRows<kBatchLanes>& reg =
            varying < kTexcoordVaryings ? inputs_->t[varying] : inputs_->v[varying - kColourVarying];
        for (int k = 0; k < 4; ++k) {
            rows_.plane[rows_.count] = std::uint8_t(varying * 4 + k);
            rows_.row[rows_.count++] = reg.value[k];
        }
    }
    writesDepth_ = program.outputs.depth != 0;
    // Depth and stencil may be tested before shading when the shader can neither kill nor move a pixel's depth.
    earlyDepth_ = !writesDepth_;
    // A killed pixel must leave depth and stencil untouched, so a single texkill puts the tests
    // after the shader.
    for (const Instruction& instruction : program.code)
        if (instruction.opcode == Opcode::Texkill)
            earlyDepth_ = false;
}

void PixelStage::queueQuad(int x, int y, unsigned mask, bool clockwise)
{
    PendingQuad& quad = pending_[pendingCount_];
    planes_.depths(x, y, quad.depths);
    if (earlyDepth_) {
        mask = merger_->testDepthStencil(x, y, mask, quad.depths, clockwise);
        // The slot was filled but not counted, so the next quad overwrites it.
        if (!mask)
            return;
    }
    quad.mask = mask;
    origins_[pendingCount_] = {x, y};
    if (++pendingCount_ == kBatchQuads)
        shadeBatch(clockwise);
}

void PixelStage::drawTriangle(const ScreenVertex (&v)[3], bool clockwise, const PixelRect& clip)
{
    if (intersect(triangleBox(v[0].position, v[1].position, v[2].position), clip).empty())
        return;
    planes_.setupTriangle(v, varyings_);
    if (earlyDepth_ && merger_->testsDepthAlone())
        walkDepthTestedEarly(v, clockwise, clip);
    else
        rasterizeTriangle(v[0].position, v[1].position, v[2].position, clip,
                          [&](int x, int y, unsigned mask) { queueQuad(x, y, mask, clockwise); });
    // The partial batch must go now: its varyings come from planes_, which the next primitive
    // overwrites, and one `clockwise` serves the whole batch.
    shadeBatch(clockwise);
}

// The depth test's state and the depth plane are copied into the walk, where the depth writes cannot reach them.
template <class EarlyTest>
void PixelStage::walkTestedEarly(const ScreenVertex (&v)[3], bool clockwise, const PixelRect& clip, EarlyTest&& test)
{
    const QuadPlane depth = planes_.depthPlane();
    rasterizeTriangle(v[0].position, v[1].position, v[2].position, clip, [&](int x, int y, unsigned mask) {
        mask = test(x, y, mask, depth.at(x, y));
        if (!mask)
            return;
        // The depths stay unset here: this walk runs only under earlyDepth_, where shadeBatch
        // neither tests nor reads them.
        pending_[pendingCount_].mask = mask;
        origins_[pendingCount_] = {x, y};
        if (++pendingCount_ == kBatchQuads)
            shadeBatch(clockwise);
    });
}

void PixelStage::walkDepthTestedEarly(const ScreenVertex (&v)[3], bool clockwise, const PixelRect& clip)
{
    if (!merger_->depthTested())
        return walkTestedEarly(v, clockwise, clip, [](int, int, unsigned mask, __m128) { return mask; });
    const QuadDepthTest depth = merger_->depthTest();
    // Carries the comparison as a type, so that the two cases named below get walks of their own.
    // The rest share the instantiation for 0, which is no D3DCMPFUNC value.
    const auto walk = [&](auto function) {
        walkTestedEarly(v, clockwise, clip, [depth](int x, int y, unsigned mask, __m128 depths) {
            return depth.run<decltype(function)::value>(x, y, mask, depths);
        });
    };
    switch (depth.function) {
    case D3DCMP_LESS: return walk(std::integral_constant<DWORD, D3DCMP_LESS>());
    case D3DCMP_LESSEQUAL: return walk(std::integral_constant<DWORD, D3DCMP_LESSEQUAL>());
    default: return walk(std::integral_constant<DWORD, 0>());
    }
}

void PixelStage::drawLine(const ScreenVertex& from, const ScreenVertex& to, bool clockwise, const PixelRect& clip)
{
    planes_.setupLine(from, to, varyings_);
    // Pixel (5, 3) goes to the quad at (4, 2) as lane 1 * 2 + 1 = 3, mask 8.
    rasterizeLine(from.position, to.position, clip, [&](int x, int y) {
        // A line's pixels may share a quad: each is shaded before the next.
        queueQuad(x & ~1, y & ~1, 1U << ((y & 1) * 2 + (x & 1)), clockwise);
        shadeBatch(clockwise);
    });
}

void PixelStage::shadeBatch(bool clockwise)
{
    if (pendingCount_ == 0)
        return;
    planes_.batchVaryings(origins_, pendingCount_, rows_);
    std::uint32_t killed[kBatchQuads];
    shader_.run(*inputs_, *outputs_, pendingCount_, killed);
    // Quads of a batch do not overlap: all their tests may go before all their colours.
    BatchQuad written[kBatchQuads];
    std::uint32_t count = 0;
    for (std::uint32_t n = 0; n < pendingCount_; ++n) {
        PendingQuad& quad = pending_[n];
        const QuadOrigin& at = origins_[n];
        const std::uint32_t first = n * kShaderLanes;
        // Killed lanes leave the mask before the late test, so they write no depth or stencil
        // either.
        unsigned mask = quad.mask & ~killed[n];
        // The shader's depths replace the interpolated ones before the late test reads them;
        // writesDepth_ rules out earlyDepth_.
        if (writesDepth_)
            std::memcpy(quad.depths, outputs_->depth.value[0] + first, sizeof quad.depths);
        if (!earlyDepth_)
            mask = merger_->testDepthStencil(at.x, at.y, mask, quad.depths, clockwise);
        // Quads left without lanes are dropped, so written may be shorter than the batch; `first`
        // still leads each survivor to its own colours.
        if (mask)
            written[count++] = {at.x, at.y, mask, first};
    }
    const LaneRows<kBatchLanes>& colours = outputs_->targets[0];
    merger_->writeColours(written, count, {colours.value[0], colours.value[1], colours.value[2], colours.value[3]});
    pendingCount_ = 0;
}

}
