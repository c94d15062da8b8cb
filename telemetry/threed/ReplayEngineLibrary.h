// The script type "Quelt3DReplayEngine": a library table with `new` and the constants, and the engine's methods.
#pragma once

#include <cstdint>
#include <memory>

struct lua_State;

namespace telemetry {

// Pushes one value, the image the scripts draw, over a replayed picture: `rows` of 4-byte pixels (blue, green, red,
// alpha), top row first, which stay valid as long as some copy of `owner` is held.
using CanvasImageMaker = int (*)(lua_State* L, const uint8_t* rows, int32_t width, int32_t height, int64_t bytesPerRow,
                                 std::shared_ptr<const void> owner);

// Registers the metatable and the global table "Quelt3DReplayEngine" once at start-up; results' images are made by
// `makeImage`. Leaves the stack as it was.
void registerQuelt3DReplayEngine(lua_State* L, CanvasImageMaker makeImage);

}
