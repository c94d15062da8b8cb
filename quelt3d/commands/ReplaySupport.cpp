// The helpers command replay shares.
#include "quelt3d/commands/ReplaySupport.h"

#include "quelt3d/commands/ReplayErrors.h"

namespace quelt3d::commands {

// Looks textures up by id across their three kinds and turns failed stage calls into raised codes
// in debug mode.
Context3D::BaseTexture* findAnyTexture(const ReplayContext& context, std::uint64_t id)
{
    if (id == 0)
        return nullptr;
    if (Context3D::BaseTexture* texture = context.getTexture(id))
        return texture;
    if (Context3D::BaseTexture* texture = context.getCubeTexture(id))
        return texture;
    return context.getRectangleTexture(id);
}

void finishStageCall(ReplayContext& context, bool succeeded)
{
    if (succeeded || !context.isDebugMode())
        return;
    Context3D::RenderStage& stage = stageOf(context);
    // With raiseCodes this leaves by throwing when it finds a fault, so the general code below is
    // thrown only when validation passes.
    stage.validateDrawState(stage.state(), raiseCodes);
    throw errors::operationFailed;
}

}
