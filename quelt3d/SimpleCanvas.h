// An in-memory image of 4-byte pixels, rows of width x 4 bytes, top row first, with nesting read locks; its memory,
// recycled from earlier canvases and images, reads zero unless a writer overwrote it whole.
#pragma once

#include "quelt3d/Canvas.h"

#include <cstdint>

namespace quelt3d {

class SimpleCanvas final : public Canvas {
public:
    // Negative sizes make an empty canvas.
    SimpleCanvas(std::int32_t width, std::int32_t height);
    ~SimpleCanvas() override;

    bool firstCapability() const override { return true; }
    // Clears memory left by an earlier user before it is read.
    bool prepareLock() override;

    // The pixels as any reader sees them: zero until written.
    std::uint8_t* pixels();
    // The pixels for a writer that writes every byte before the canvas is read or locked: memory left by an earlier
    // user is not zeroed first. Null for an empty canvas.
    std::uint8_t* overwrite();

private:
    bool stale_ = false;  // holds what an earlier user left
};

}
