// The shape of the target a state block draws into.
#include "quelt3d/context3d/TargetShape.h"

#include "quelt3d/context3d/D3D9Mappings.h"
#include "quelt3d/context3d/StateBlock.h"

namespace quelt3d::Context3D {

// Picks the shape to draw into from a state block: a render texture that is set wins over the back
// buffer, and the back buffer's antialiasing then plays no part.
TargetShape ActiveTargetShape(const StateBlock& state)
{
    const RenderTextureSlot& slot = state.renderTexture;
    if (const BaseTexture* texture = slot.texture.get())
        return {slot.width, slot.height, 0, slot.depthAndStencil, deviceTextureFormat(texture->usedFormat())};
    const BackBuffer& back = state.backBuffer;
    return {back.width, back.height, back.antiAlias, back.depthAndStencil != 0, D3DFMT_A8R8G8B8};
}

}
