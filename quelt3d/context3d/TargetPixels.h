// Render-target pixels widened or narrowed to the canvas's 8-bit blue, green, red, alpha.
#pragma once

#include "platform/d3d9/D3D9Types.h"

#include <cstdint>

namespace quelt3d::Context3D {

struct CanvasPixels;

// Converts `count` pixels of a target format; channels the format lacks read 0. Writes nothing for a
// format that is not a target format.
void ConvertTargetRow(D3DFORMAT format, const std::uint8_t* source, std::uint32_t count, std::uint8_t* destination);

// Converts `count` pixels as ConvertTargetRow does, every alpha then 255; pixels of a format that is not a target
// format read opaque black.
void ConvertTargetRowOpaque(D3DFORMAT format, const std::uint8_t* source, std::uint32_t count,
    std::uint8_t* destination);

// Writes `count` opaque black pixels.
void FillOpaqueBlack(std::uint8_t* pixels, std::uint32_t count);
// Sets the alpha of `count` pixels to 255.
void MakeOpaque(std::uint8_t* pixels, std::uint32_t count);

// Converts the overlap of a target's rows (`width` x `height` pixels of `format`, `pitch` bytes apart, top first)
// and the canvas as ConvertTargetRowOpaque does; the canvas's other pixels, all of them without rows (null `bits`),
// keep their colour made opaque, or read opaque black on a stale canvas.
void CopyTargetToCanvas(D3DFORMAT format, const std::uint8_t* bits, std::int64_t pitch, std::uint32_t width,
    std::uint32_t height, const CanvasPixels& canvas);

}
