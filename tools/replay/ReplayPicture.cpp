// The active target of a replay context and its pixels in the byte order of PNG files.
#include "tools/replay/ReplayPicture.h"

#include "quelt3d/context3d/RenderStage.h"

#include <algorithm>
#include <memory>

namespace replay {

ActiveTarget activeTarget(const quelt3d::ReplayContext& context)
{
    const quelt3d::Context3D::StateBlock& state = context.getRenderStage().state();
    ActiveTarget target;
    if (state.target.width <= 0 || state.target.height <= 0)
        return target;
    target.width = state.target.width;
    target.height = state.target.height;
    const quelt3d::Context3D::BaseTexture* texture = state.renderTexture.texture.get();
    if (!texture) {
        target.kind = ActiveTarget::Kind::backBuffer;
        return target;
    }
    target.kind = ActiveTarget::Kind::texture;
    target.textureNumber = context.getTextureId(texture);
    if (texture->kind() == quelt3d::Context3D::cubeTextureResource)
        target.face = state.renderTexture.surfaceSelector;
    return target;
}

std::string pictureLine(const ActiveTarget& target)
{
    if (target.kind == ActiveTarget::Kind::none)
        return "no picture";
    std::string line = "picture " + std::to_string(target.width) + " " + std::to_string(target.height);
    if (target.kind == ActiveTarget::Kind::backBuffer)
        return line + " back-buffer";
    line += " texture " + std::to_string(target.textureNumber);
    if (target.face)
        line += " face " + std::to_string(*target.face);
    return line;
}

std::vector<std::uint8_t> readRgba(quelt3d::ReplayContext& context, const ActiveTarget& target)
{
    const std::size_t width = std::size_t(target.width), height = std::size_t(target.height);
    std::vector<std::uint8_t> rgba(width * height * 4, 0);
    // A texture target not drawn into since it was set has nothing to read; the back buffer is not it.
    const bool fromTexture = target.kind == ActiveTarget::Kind::texture;
    if (fromTexture && !context.getRenderStage().readTarget(true).texture)
        return rgba;
    const std::unique_ptr<quelt3d::ReplayCanvas> canvas =
        context.blitToCanvas(target.width, target.height, fromTexture);
    if (!canvas->lockBeforeReading())
        return rgba;
    // The canvas may be clipped to what could be read; the rest of the picture stays zero.
    const std::size_t rows = std::min<std::size_t>(height, std::size_t(canvas->getHeight()));
    const std::size_t columns = std::min<std::size_t>(width, std::size_t(canvas->getWidth()));
    const std::uint8_t* pixels = canvas->getData();
    for (std::size_t y = 0; y < rows; ++y) {
        const std::uint8_t* bgra = pixels + y * std::size_t(canvas->getBytesPerRow());
        std::uint8_t* out = rgba.data() + y * width * 4;
        for (std::size_t x = 0; x < columns; ++x, bgra += 4, out += 4) {
            out[0] = bgra[2];
            out[1] = bgra[1];
            out[2] = bgra[0];
            out[3] = bgra[3];
        }
    }
    canvas->unlockAfterReading();
    return rgba;
}

}
