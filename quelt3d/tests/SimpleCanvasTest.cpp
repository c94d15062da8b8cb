// Canvases on memory that earlier canvases used: what a reader sees.
#include "quelt3d/SimpleCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace quelt3d {
namespace {

constexpr std::int32_t kSide = 600;  // large enough for its memory to be kept for reuse

// Fills a canvas with a nonzero byte and destroys it on return, so its memory goes back dirty. The
// size has to match that of the canvas made next, or that one may not be given the same memory.
void scribble(std::uint8_t value)
{
    SimpleCanvas used(kSide, kSide);
    std::memset(used.overwrite(), value, std::size_t(used.byteSize()));
}

bool allZero(const std::uint8_t* pixels, std::int64_t bytes)
{
    return std::all_of(pixels, pixels + bytes, [](std::uint8_t byte) { return byte == 0; });
}

TEST(SimpleCanvas, ReadsZeroOnReusedMemoryUntilWritten)
{
    scribble(0xAB);
    SimpleCanvas locked(kSide, kSide);
    // Stops the test on failure, since lockedPixels() is null without a lock and allZero would
    // read through it.
    ASSERT_TRUE(locked.lock());
    EXPECT_TRUE(allZero(locked.lockedPixels(), locked.byteSize())) << "read through a lock";
    locked.unlock();

    scribble(0xCD);
    SimpleCanvas written(kSide, kSide);
    std::uint8_t* pixels = written.pixels();
    EXPECT_TRUE(allZero(pixels, written.byteSize())) << "handed to a writer that may write part of it";
    // A lock that cleared the memory again would turn this 7 back into 0.
    pixels[5] = 7;
    ASSERT_TRUE(written.lock());
    EXPECT_EQ(written.lockedPixels()[5], 7) << "a lock keeps what was written";
    written.unlock();
}

TEST(SimpleCanvas, EmptyCanvasesHaveNoPixels)
{
    // The negative width matters most: -3 * 4 pixels would give a negative byte size if it were
    // not brought to 0.
    for (const auto& [width, height] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-3, 4}}) {
        SimpleCanvas canvas(width, height);
        EXPECT_EQ(canvas.byteSize(), 0);
        EXPECT_EQ(canvas.overwrite(), nullptr);
        EXPECT_FALSE(canvas.lock());
    }
}

}
}
