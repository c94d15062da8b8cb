// Image proxies over pixel rows that others own, such as a replayed 3D picture.
#pragma once

#include "kernel/Tessivar.h"

#include <cstdint>
#include <memory>

namespace qellua::vellam {

// Pushes an image proxy ("qellua.qelImageInterface") of a toolkit image drawn straight from `rows` (see
// qelui::vellam::NewImageOverPixels), which holds a copy of `owner` while it lives; a dead proxy when the image
// cannot be made. Returns 1.
int newProxyOverPixels(lua_State* L, const std::uint8_t* rows, std::int32_t width, std::int32_t height,
                       std::int64_t bytesPerRow, std::shared_ptr<const void> owner);

}
