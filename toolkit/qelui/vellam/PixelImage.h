// Images drawn straight from pixel rows that others own.
#pragma once

#include "toolkit/qelui/vellam/Drawing.h"

#include <cstdint>
#include <memory>

namespace qelui::vellam {

// An image over `rows` of 4-byte pixels (blue, green, red and alpha, not premultiplied, top row first, `bytesPerRow`
// apart), which must stay valid as long as a copy of `owner` is held: the image holds one until it goes. Null for a
// side not above 0 or missing rows.
ImageP NewImageOverPixels(const std::uint8_t* rows, std::int32_t width, std::int32_t height, std::int64_t bytesPerRow,
                          std::shared_ptr<const void> owner);

}
