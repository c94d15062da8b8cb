// Shades a primitive's pixels in 2x2 quads and hands the lanes that survive to the output merger.
#include "platform/d3d9/pipeline/PixelStage.h"

#include "platform/d3d9/pipeline/LineRasterizer.h"

#include <cstring>

namespace d3d9sw {

PixelStage::PixelStage(const ShaderProgram& program, const ShaderConstants& constants, TextureSampler& sampler,
                       OutputMerger& merger)
    : constants_(constants),
      sampler_(sampler),
      merger_(&merger),
      shader_(program, constants_, &sampler_),
      inputs_(std::make_unique<ShaderInputs>()),
      outputs_(std::make_unique<ShaderOutputs>())
{
    *inputs_ = {};
    *outputs_ = {};
    bindProgram(program);
}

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
    for (const DeclaredInput& input : program.inputs)
        varyings_ |= 1U << (input.file == InputFile::Texture ? input.index : kColourVarying + input.index);
    writesDepth_ = program.outputs.depth != 0;
    // Depth and stencil may be tested before shading when the shader can neither kill nor move a pixel's depth.
    earlyDepth_ = !writesDepth_;
    for (const Instruction& instruction : program.code)
        if (instruction.opcode == Opcode::Texkill)
            earlyDepth_ = false;
}

void PixelStage::drawTriangle(const ScreenVertex (&v)[3], bool clockwise, const PixelRect& clip)
{
    if (intersect(triangleBox(v[0].position, v[1].position, v[2].position), clip).empty())
        return;
    planes_.setupTriangle(v, varyings_);
    rasterizeTriangle(v[0].position, v[1].position, v[2].position, clip,
                      [&](int x, int y, unsigned mask) { shadeQuad(x, y, mask, clockwise); });
}

void PixelStage::drawLine(const ScreenVertex& from, const ScreenVertex& to, bool clockwise, const PixelRect& clip)
{
    planes_.setupLine(from, to, varyings_);
    rasterizeLine(from.position, to.position, clip, [&](int x, int y) {
        shadeQuad(x & ~1, y & ~1, 1U << ((y & 1) * 2 + (x & 1)), clockwise);
    });
}

void PixelStage::shadeQuad(int x, int y, unsigned mask, bool clockwise)
{
    float depths[kQuadLanes];
    planes_.depths(x, y, depths);
    if (earlyDepth_) {
        mask = merger_->testDepthStencil(x, y, mask, depths, clockwise);
        if (!mask)
            return;
    }
    QuadVaryings varyings;
    planes_.quadVaryings(x, y, varyings);
    for (int varying = 0; varying < kVaryings; ++varying) {
        if (!(varyings_ >> varying & 1))
            continue;
        LaneRegister& reg = varying < kTexcoordVaryings ? inputs_->t[varying]
                                                        : inputs_->v[varying - kColourVarying];
        std::memcpy(reg.value, varyings.values[varying], sizeof reg.value);
    }
    mask &= ~shader_.run(*inputs_, *outputs_, mask);
    if (writesDepth_)
        for (int lane = 0; lane < kQuadLanes; ++lane)
            depths[lane] = outputs_->depth.value[0][lane];
    if (!earlyDepth_)
        mask = merger_->testDepthStencil(x, y, mask, depths, clockwise);
    if (mask)
        merger_->writeColours(x, y, mask, outputs_->targets[0].value);
}

}
