// The picture read back from a replay context: 4 bytes a pixel (blue, green, red, alpha), top row first.
#pragma once

#include <cstdint>
#include <memory>

namespace quelt3d::Context3D {
class RenderStageD3D9;
class RenderStageSwift;
}

namespace quelt3d {

class ReplayContext;
class SimpleCanvas;

class ReplayCanvas {
public:
    ReplayCanvas(const ReplayCanvas&) = delete;
    ReplayCanvas& operator=(const ReplayCanvas&) = delete;
    ~ReplayCanvas();

    std::int32_t getWidth() const;
    std::int32_t getHeight() const;
    std::int64_t getBytesPerRow() const;
    // False for an empty canvas; locks nest.
    bool lockBeforeReading();
    // The pixels while locked, else null.
    const std::uint8_t* getData() const;
    void unlockAfterReading();

private:
    friend class ReplayContext;
    friend class Context3D::RenderStageD3D9;
    friend class Context3D::RenderStageSwift;

    ReplayCanvas();
    // Replaces the pixels by a zeroed canvas of the new size.
    void setSize(std::int32_t width, std::int32_t height);
    SimpleCanvas& canvas() { return *canvas_; }

    std::unique_ptr<SimpleCanvas> canvas_;
};

}
