// The picture quelt3d-replay reads after replaying: the active target of the context, as 8-bit RGBA rows.
#pragma once

#include "quelt3d/ReplayContext.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace replay {

struct ActiveTarget {
    enum class Kind { none, backBuffer, texture };
    Kind kind = Kind::none;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint64_t textureNumber = 0;  // the recorded id of a texture target
    std::optional<std::uint32_t> face;  // of a cube texture target
};

// The render-to-texture target when one is set, else the back buffer when it is configured.
ActiveTarget activeTarget(const quelt3d::ReplayContext& context);

// "picture W H back-buffer", "picture W H texture NUMBER [face F]" or "no picture".
std::string pictureLine(const ActiveTarget& target);

// The target's pixels read through a canvas of its size, top row first, red, green, blue, alpha; zeros where
// nothing could be read.
std::vector<std::uint8_t> readRgba(quelt3d::ReplayContext& context, const ActiveTarget& target);

}
