// The image that telemetry-script hands scripts over a replayed picture, in place of the toolkit's image proxy.
#pragma once

#include <cstdint>
#include <memory>

struct lua_State;

namespace tools {

// Pushes an image over the rows (blue, green, red, alpha) that `owner` keeps alive, with the proxy's GetWidth,
// GetHeight, SaveAsPNG(path) and Release; a released image answers nothing. Fits telemetry::CanvasImageMaker.
int pushImageStandIn(lua_State* L, const std::uint8_t* rows, std::int32_t width, std::int32_t height,
                     std::int64_t bytesPerRow, std::shared_ptr<const void> owner);

}
