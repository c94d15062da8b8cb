// Replay of the context's own calls: back buffer, clears, draws, present and the pipeline state.
#include "quelt3d/commands/Commands.h"
#include "quelt3d/commands/ReplayErrors.h"
#include "quelt3d/commands/ReplaySupport.h"

#include <algorithm>

namespace quelt3d::commands {

// Applies recorded context calls to the stage that stageOf gives for the replay context. Ids in a
// command are turned into objects at the moment of replay, so the commands that create them must
// have been replayed before. Clears and draws pass the stage's result to finishStageCall, while a
// refused back buffer and, in debug mode, too many draws throw. Disposal of the context,
// drawToBitmapData and requestContext3D replay as nothing.
void Cmd_Context3D_dispose::replay(ReplayContext&) {}

void Cmd_Context3D_drawToBitmapData::replay(ReplayContext&) {}

void Cmd_Quelt3D_requestContext3D::replay(ReplayContext&) {}

void Cmd_Context3D_configureBackBuffer::replay(ReplayContext& context)
{
    if (!stageOf(context).configureBackBuffer(width, height, antiAlias, enableDepthAndStencil, 1.0f))
        throw errors::backBufferRefused;
}

void Cmd_Context3D_clear::replay(ReplayContext& context)
{
    finishStageCall(context, stageOf(context).clear(red, green, blue, alpha, depth, std::uint32_t(stencil), mask));
}

void Cmd_Context3D_drawTriangles::replay(ReplayContext& context)
{
    Context3D::RenderStage& stage = stageOf(context);
    // countDrawCall stands first so that it runs in either mode; with the operands swapped, draws
    // outside debug mode would go uncounted. Past the limit, debug mode throws before drawing, and
    // otherwise the draw goes ahead.
    if (!stage.countDrawCall() && context.isDebugMode())
        throw errors::tooManyDrawCalls;
    finishStageCall(context, stage.drawTriangles(context.getIndexBuffer(indexBufferId), firstIndex, numTriangles));
}

void Cmd_Context3D_present::replay(ReplayContext& context)
{
    bool frameStarted = false;
    stageOf(context).present(context.isDebugMode(), raiseCodes, frameStarted);
}

void Cmd_Context3D_setBlendFactors::replay(ReplayContext& context)
{
    stageOf(context).setBlendFactors(sourceFactor, destFactor);
}

void Cmd_Context3D_setColorMask::replay(ReplayContext& context)
{
    stageOf(context).setColorMask(red, green, blue, alpha);
}

void Cmd_Context3D_setCulling::replay(ReplayContext& context) { stageOf(context).setCulling(triangleFaceToCull); }

void Cmd_Context3D_setDepthTest::replay(ReplayContext& context)
{
    stageOf(context).setDepthTest(depthMask, passCompareMode);
}

void Cmd_Context3D_setScissorRectangle::replay(ReplayContext& context)
{
    stageOf(context).setScissorRectangle(x, y, w, h);
}

void Cmd_Context3D_setStencilActions::replay(ReplayContext& context)
{
    stageOf(context).setStencilActions(triangleFace, compareMode, actionOnDepthFail, actionOnDepthPassStencilFail,
        actionOnBothPass);
}

void Cmd_Context3D_setStencilReferenceValue::replay(ReplayContext& context)
{
    stageOf(context).setStencilReferenceValue(referenceValue, readMask, writeMask);
}

void Cmd_Context3D_setProgram::replay(ReplayContext& context)
{
    // Program id 0 means none and reaches the stage as nullptr, without a lookup.
    stageOf(context).setProgram(program == 0 ? nullptr : context.getProgram(program));
}

void Cmd_Context3D_setProgramConstants::replay(ReplayContext& context)
{
    // Declared outside the call below because values may point into it, so it must live until the
    // stage has read them.
    std::vector<float> scratch;
    // A negative dataSize would turn into a huge size_t, so it counts as 0. The division drops a
    // partial value: 64 and 66 bytes both give 16 floats.
    const float* values = alignedValues<float>(data, std::size_t(std::max(dataSize, 0)) / sizeof(float), scratch);
    stageOf(context).setProgramConstantsFromVectors(programType, values, firstRegister, numRegisters, dataSize,
        raiseCodes);
}

void Cmd_Context3D_setProgramConstantsDouble::replay(ReplayContext& context)
{
    std::vector<double> scratch;
    // Counted in doubles, so 64 bytes give 8 values here against 16 in the float form.
    const double* values = alignedValues<double>(data, std::size_t(std::max(dataSize, 0)) / sizeof(double), scratch);
    stageOf(context).setProgramConstantsFromDoubles(programType, values, firstRegister, numRegisters, dataSize,
        raiseCodes);
}

void Cmd_Context3D_setRenderToTexture::replay(ReplayContext& context)
{
    // The command records an id without the kind of texture, hence findAnyTexture instead of one
    // kind's getter.
    stageOf(context).setRenderToTexture(findAnyTexture(context, texture), enableDepthAndStencil, surfaceSelector,
        antiAlias, colorOutputIndex);
}

void Cmd_Context3D_setSamplerStateAt::replay(ReplayContext& context)
{
    stageOf(context).setSamplerStateAt(sampler, wrap, filter, mipfilter, raiseCodes);
}

void Cmd_Context3D_setTextureAt::replay(ReplayContext& context)
{
    stageOf(context).setTextureAt(std::uint32_t(sampler), findAnyTexture(context, texture), raiseCodes);
}

void Cmd_Context3D_setVertexBufferAt::replay(ReplayContext& context)
{
    // As with programs, id 0 passes nullptr to the stage.
    stageOf(context).setVertexBufferAt(std::uint32_t(index), buffer == 0 ? nullptr : context.getVertexBuffer(buffer),
        bufferOffset, format, raiseCodes);
}

}
