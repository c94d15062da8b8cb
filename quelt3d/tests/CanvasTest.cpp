// Canvases: what each virtual operation answers, the serial counter, and the lock operations the locks call.
#include "quelt3d/Canvas.h"
#include "quelt3d/SimpleCanvas.h"

#include <gtest/gtest.h>

#include <string>

namespace quelt3d {
namespace {

// A canvas whose pixels are any bytes given to it, counting the calls of its lock operations.
class CountingCanvas final : public Canvas {
public:
    CountingCanvas(std::int32_t width, std::int32_t height, std::uint8_t* pixels) : Canvas(width, height, width * 4)
    {
        // The pointer is kept as given, null included. The buffer stays the caller's and has to
        // outlive the canvas.
        pixels_ = pixels;
    }
    bool firstCapability() const override { return false; }
    // The comma operator counts the call first and then returns the base class's answer, so a
    // refused preparation is counted too.
    bool prepareLock() override { return ++prepared, Canvas::prepareLock(); }
    void endLock() override { ++ended; }

    int prepared = 0;
    int ended = 0;
};

TEST(Canvas, EveryOperationAnswersInItsSlot)
{
    const SimpleCanvas simple(7, 3);
    // Calls made through the base type are dispatched virtually, so an operation overridden in the
    // wrong slot would show up as a wrong answer.
    const Canvas& canvas = simple;
    struct Case {
        const char* operation;
        // One wide integer type lets flags, sizes and counts share the table; a true flag becomes
        // 1.
        std::int64_t answer;
        std::int64_t expected;
    };
    // At 4 bytes a pixel, 7 by 3 gives 28 bytes a row and 84 in all. Without height the total
    // drops to 0 while the row stays 28, as it depends on the width alone.
    const Case cases[] = {
        {"first value", canvas.firstValue(), 0},
        {"byte size", canvas.byteSize(), 7 * 4 * 3},
        {"first capability", canvas.firstCapability(), 1},
        {"rows bottom-up", canvas.rowsBottomUp(), 0},
        {"second capability", canvas.secondCapability(), 1},
        {"third capability", canvas.thirdCapability(), 0},
        {"second value", canvas.secondValue(), 0},
        {"third value", canvas.thirdValue(), 0},
        {"fourth value", canvas.fourthValue(), 0},
        {"fifth value", canvas.fifthValue(), 0},
        {"plane count", canvas.planeCount(), 1},
        {"bytes per row", canvas.bytesPerRow(), 28},
        {"empty byte size", SimpleCanvas(7, 0).byteSize(), 0},
        {"empty bytes per row", SimpleCanvas(7, 0).bytesPerRow(), 28},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.answer, c.expected) << c.operation;
}

TEST(Canvas, EveryNewCanvasTakesTheNextSerial)
{
    // The order of these four declarations is what is tested: an empty canvas and one of another
    // class draw from the same counter. Serials are compared with the first one, because canvases
    // made earlier in the process have already moved the counter.
    const SimpleCanvas first(1, 1);
    const SimpleCanvas empty(0, 0);
    const CountingCanvas other(1, 1, nullptr);
    const SimpleCanvas last(2, 2);
    EXPECT_EQ(empty.serial(), first.serial() + 1);
    EXPECT_EQ(other.serial(), first.serial() + 2);
    EXPECT_EQ(last.serial(), first.serial() + 3);
}

TEST(Canvas, NestingLocksPrepareOnceAndEndOnce)
{
    std::uint8_t pixels[4 * 3 * 2] = {};
    struct Case {
        const char* name;
        std::int32_t width, height;
        bool hasPixels;
        bool locks;
        // Calls of prepareLock expected from one attempt to lock: an empty or negative size is
        // refused before the call, a null buffer after it.
        int prepared;
    };
    const Case cases[] = {
        {"an image", 3, 2, true, true, 1},
        {"no width", 0, 2, true, false, 0},
        {"no height", 3, 0, true, false, 0},
        {"a negative size", -3, 2, true, false, 0},
        {"no pixels", 3, 2, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingCanvas canvas(c.width, c.height, c.hasPixels ? pixels : nullptr);
        // Were this stray unlock to take the count to -1, the two locks below would leave it at 1
        // instead of 2.
        canvas.unlock();
        EXPECT_EQ(canvas.ended, 0) << "an unlock without a lock";
        EXPECT_EQ(canvas.lock(), c.locks);
        EXPECT_EQ(canvas.lock(), c.locks);
        // Once a lock is held, a nested one does not prepare again. A refused lock holds nothing,
        // so the second attempt starts over: "no pixels" expects 1 * 2 = 2 calls, "an image" 1 * 1
        // = 1.
        EXPECT_EQ(canvas.prepared, c.prepared * (c.locks ? 1 : 2));
        EXPECT_EQ(canvas.lockCount(), c.locks ? 2 : 0);
        EXPECT_EQ(canvas.lockedPixels(), c.locks ? pixels : nullptr);
        const Canvas::Rect& rect = canvas.lockedRect();
        // The edges are joined as left, right, top, bottom, "0 3 0 2" for the image, so a failure
        // prints all four at once.
        EXPECT_EQ(std::to_string(rect.left) + " " + std::to_string(rect.right) + " " + std::to_string(rect.top) +
                      " " + std::to_string(rect.bottom),
                  "0 " + std::to_string(canvas.width()) + " 0 " + std::to_string(canvas.height()));
        // This takes a held count from 2 to 1, so the lock must not end until the next unlock. In
        // the refused cases both unlocks are stray again.
        canvas.unlock();
        EXPECT_EQ(canvas.ended, 0);
        canvas.unlock();
        EXPECT_EQ(canvas.ended, c.locks ? 1 : 0);
        EXPECT_EQ(canvas.lockCount(), 0);
        EXPECT_EQ(canvas.lockedPixels(), nullptr);
    }
}

}
}
