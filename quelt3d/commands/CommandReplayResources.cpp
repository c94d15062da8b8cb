// Replay of the calls that create and dispose of programs, buffers and textures.
#include "quelt3d/commands/Commands.h"
#include "quelt3d/commands/ReplaySupport.h"
#include "quelt3d/context3d/RenderStageErrors.h"

namespace quelt3d::commands {

namespace {

// What the stage made; a refusal (a limit reached, a negative size or count) raises.
template <class R>
R* created(R* resource)
{
    // Throwing here keeps a null from being stored under an id. Since callers create before they
    // remove, the id's earlier object stays in place after a refusal.
    if (!resource)
        throw Context3D::errors::tooManyResources;
    return resource;
}

// Transcoding contexts make every texture as 32-bit pixels; it keeps the recorded format for the checks.
std::int32_t formatToMake(const ReplayContext& context, std::int32_t recorded)
{
    // 1 is BGRA32 in textureFormats. A recorded 6 (COMPRESSED) is thus made as 1 when transcoding
    // and as 6 otherwise.
    return context.getTranscodeFromFormat() == CompressedTextureFormat::none ? recorded : 1;
}

// Stores the format as recorded, not the one the texture was made with, and returns the texture so
// that the call fits inside the setter's argument.
template <class T>
T* remembering(T* texture, std::int32_t recordedFormat)
{
    texture->setRecordedFormat(recordedFormat);
    return texture;
}

}

void Cmd_Context3D_createTexture::replay(ReplayContext& context)
{
    Context3D::Texture* texture = created(stageOf(context).createTexture(width, height,
        formatToMake(context, format), optimizeForRenderToTexture, streamingLevels));
    // The id may already be in use: its earlier holder is taken out of the context and released
    // before the new texture takes its place.
    releaseResource(context.removeTexture(resultId));
    context.setTexture(resultId, remembering(texture, format));
}

void Cmd_Context3D_createCubeTexture::replay(ReplayContext& context)
{
    Context3D::CubeTexture* texture = created(stageOf(context).createCubeTexture(size, formatToMake(context, format),
        optimizeForRenderToTexture, streamingLevels));
    // Cube textures are removed and stored through calls of their own, so the removal must name
    // the same kind as the setter below.
    releaseResource(context.removeCubeTexture(resultId));
    context.setCubeTexture(resultId, remembering(texture, format));
}

void Cmd_Context3D_createRectangleTexture::replay(ReplayContext& context)
{
    // Rectangle textures have a single level, so no streaming level count is passed.
    Context3D::RectangleTexture* texture = created(stageOf(context).createRectangleTexture(width, height,
        formatToMake(context, format), optimizeForRenderToTexture));
    releaseResource(context.removeRectangleTexture(resultId));
    context.setRectangleTexture(resultId, remembering(texture, format));
}

void Cmd_Context3D_createIndexBuffer::replay(ReplayContext& context)
{
    Context3D::IndexBuffer* buffer = created(stageOf(context).createIndexBuffer(numIndices));
    releaseResource(context.removeIndexBuffer(resultId));
    context.setIndexBuffer(resultId, buffer);
}

void Cmd_Context3D_createVertexBuffer::replay(ReplayContext& context)
{
    Context3D::VertexBuffer* buffer = created(stageOf(context).createVertexBuffer(numVertices, data32PerVertex));
    releaseResource(context.removeVertexBuffer(resultId));
    context.setVertexBuffer(resultId, buffer);
}

void Cmd_Context3D_createProgram::replay(ReplayContext& context)
{
    // The program is made without any shader code; that arrives with Cmd_Program3D_upload.
    Context3D::Program* program = created(stageOf(context).createProgram());
    releaseResource(context.removeProgram(resultId));
    context.setProgram(resultId, program);
}

// The program leaves the context before it is released, so the context does not go on holding a
// released object under this id; the other disposals keep the same order.
void Cmd_Program3D_dispose::replay(ReplayContext& context) { releaseResource(context.removeProgram(programId)); }

void Cmd_IndexBuffer3D_dispose::replay(ReplayContext& context)
{
    releaseResource(context.removeIndexBuffer(indexBufferId));
}

void Cmd_VertexBuffer3D_dispose::replay(ReplayContext& context)
{
    releaseResource(context.removeVertexBuffer(vertexBufferId));
}

void Cmd_Texture3D_dispose::replay(ReplayContext& context) { releaseResource(context.removeTexture(textureId)); }

void Cmd_CubeTexture3D_dispose::replay(ReplayContext& context)
{
    releaseResource(context.removeCubeTexture(textureId));
}

void Cmd_RectangleTexture3D_dispose::replay(ReplayContext& context)
{
    releaseResource(context.removeRectangleTexture(textureId));
}

}
