// The image table of a replayed picture: the raw canvas and the image drawn from it, holding the canvas together.
#pragma once

#include "quelt3d/ReplayCanvas.h"
#include "telemetry/threed/ReplayEngineLibrary.h"

#include <memory>

namespace telemetry {

// Pushes {rawImage = the canvas's userdata, image = `makeImage`'s image}, both holding the one canvas, or nil when
// the canvas cannot be read.
void pushReplayImageTable(lua_State* L, std::unique_ptr<quelt3d::ReplayCanvas> canvas, CanvasImageMaker makeImage);

}
