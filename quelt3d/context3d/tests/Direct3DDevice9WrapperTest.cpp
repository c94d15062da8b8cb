// The device wrapper: an offscreen software device, the no-device path, and canvases filled in their row order.
#include "platform/d3d9/TestHooks.h"
#include "quelt3d/context3d/Direct3DDevice9WrapperImpl.h"
#include "quelt3d/context3d/TargetPixels.h"
#include "quelt3d/context3d/tests/support/RecordingRenderStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quelt3d::Context3D {
namespace {

// Checks the device wrapper against a software Direct3D 9 whose hooks can log calls and make
// creation fail, and checks readPixels against a made-up pixel source. The hooks are state outside
// the fixture, so each test sets them before initializing a wrapper and the destructor resets them
// for the next test. The recording stage only serves as the argument initialize needs.
struct Direct3DDevice9WrapperTest : ::testing::Test {
    ~Direct3DDevice9WrapperTest() override { d3d9sw::resetTestHooks(); }
    testing::RecordingRenderStage stage;
};

TEST_F(Direct3DDevice9WrapperTest, MakesAnOffscreenDeviceAndBeginsItsScenes)
{
    d3d9sw::TestHooks hooks;
    hooks.logCalls = true;
    d3d9sw::setTestHooks(hooks);
    Direct3DDevice9WrapperImpl first;
    Direct3DDevice9WrapperImpl second;  // two contexts in one process each get their own
    ASSERT_TRUE(first.initialize(stage));
    ASSERT_TRUE(second.initialize(stage));
    ASSERT_NE(first.device(), nullptr);
    EXPECT_NE(first.device(), second.device());
    // Empties the log of everything the two initializations wrote, so that the next reading holds
    // the calls of beginScene alone.
    d3d9sw::takeCallLog();
    first.beginScene();
    const std::vector<std::string> log = d3d9sw::takeCallLog();
    EXPECT_EQ(log, std::vector<std::string>{"BeginScene()"});

    EXPECT_TRUE(first.deviceHook());
    EXPECT_FALSE(first.presentToScreen());
    EXPECT_EQ(first.backBufferTargets(), nullptr);
    EXPECT_FALSE(first.suppliesBackBufferTargets());
    EXPECT_FALSE(first.isExtendedDevice());
    EXPECT_EQ(first.backBufferOrigin().x, 0);
    EXPECT_EQ(first.backBufferOrigin().y, 0);
    EXPECT_TRUE(first.isReady());
}

TEST_F(Direct3DDevice9WrapperTest, WithoutADeviceTheWrapperStaysUsable)
{
    // Fails one creation step per pass: first the Direct3D object, then the device made from it.
    for (const bool failDirect3D : {true, false}) {
        d3d9sw::TestHooks hooks;
        hooks.failDirect3DCreate = failDirect3D;
        hooks.failCreateDevice = !failDirect3D;
        hooks.logCalls = true;
        d3d9sw::setTestHooks(hooks);
        Direct3DDevice9WrapperImpl wrapper;
        EXPECT_FALSE(wrapper.initialize(stage)) << failDirect3D;
        EXPECT_EQ(wrapper.device(), nullptr) << failDirect3D;
        wrapper.beginScene();
        // The log was not emptied after initialize, so this demands that neither the failed
        // initialize nor beginScene left an entry.
        EXPECT_TRUE(d3d9sw::takeCallLog().empty()) << failDirect3D;
        EXPECT_TRUE(wrapper.isReady());
    }
}

// Writes rows whose first byte is their index, over at most `rows` rows, then every pixel opaque.
struct NumberedRows final : TargetPixelSource {
    std::int32_t rows;
    bool result;
    NumberedRows(std::int32_t count, bool answer) : rows(count), result(answer) {}
    // Ignores canvas.bottomUp, so the reversed order that bottom-up cases expect has to come from
    // the wrapper. Every row is made opaque, including those past `rows`, and the answer is
    // `result` whatever was written.
    bool copyOpaquePixels(const CanvasPixels& canvas) override
    {
        for (std::int32_t y = 0; y < canvas.height; ++y) {
            std::uint8_t* row = canvas.pixels + y * canvas.bytesPerRow;
            // Rows are numbered from 1, which keeps the first one distinct from the buffer's zero
            // fill. The fill covers width * 4 bytes and leaves the padding alone.
            if (y < rows)
                std::fill(row, row + canvas.width * 4, std::uint8_t(y + 1));
            MakeOpaque(row, std::uint32_t(canvas.width));
        }
        return result;
    }
};

TEST_F(Direct3DDevice9WrapperTest, CanvasesReceiveOpaqueRowsInTheirOwnOrder)
{
    struct Case {
        const char* name;
        std::int32_t sourceRows;
        bool sourceResult, bottomUp;
        std::vector<std::uint8_t> firstBytes;  // of each row
    };
    // With two source rows bottom up, row 1 lands in the last buffer row and row 2 above it, so
    // the first buffer row keeps 0 and the result reads 0, 2, 1.
    const Case cases[] = {
        {"top first", 3, true, false, {1, 2, 3}},
        {"bottom first", 3, true, true, {3, 2, 1}},
        {"a smaller target leaves the rest", 2, true, true, {0, 2, 1}},
        {"a failed copy still ends opaque", 0, false, false, {0, 0, 0}},
    };
    // Never initialized: readPixels has to work on the given source without a device.
    Direct3DDevice9WrapperImpl wrapper;
    // Widths below, at and past four pixels, the pixels made opaque together.
    for (const std::int32_t width : {2, 4, 7})
        for (const Case& c : cases) {
            const std::int32_t bytesPerRow = width * 4 + 4;  // 4 bytes of padding
            std::vector<std::uint8_t> buffer(std::size_t(3 * bytesPerRow), 0);
            NumberedRows source(c.sourceRows, c.sourceResult);
            // Expected true even in the case whose source answers false, so the source's result
            // does not decide the return value.
            ASSERT_TRUE(wrapper.readPixels(source, {buffer.data(), width, 3, bytesPerRow, c.bottomUp})) << c.name;
            for (std::int32_t y = 0; y < 3; ++y) {
                const std::uint8_t* row = buffer.data() + y * bytesPerRow;
                for (std::int32_t x = 0; x < width; ++x) {
                    EXPECT_EQ(row[4 * x], c.firstBytes[y]) << c.name << " width " << width << " row " << y;
                    EXPECT_EQ(row[4 * x + 3], 255) << c.name << " width " << width << " row " << y;
                }
                // Looks at the last of the four padding bytes, which would change if a row were
                // filled over its full stride.
                EXPECT_EQ(row[bytesPerRow - 1], 0) << c.name << ": padding touched in row " << y;
            }
        }
    std::vector<std::uint8_t> buffer(16, 0);
    NumberedRows source(1, true);
    // In turn: null pixels, zero width, negative height, and a stride of 7 where two pixels need 8
    // bytes. Each must be refused before the source writes, which the untouched buffer confirms
    // afterwards.
    for (const CanvasPixels& bad : {CanvasPixels{nullptr, 1, 1, 4, false}, CanvasPixels{buffer.data(), 0, 1, 4, false},
                                    CanvasPixels{buffer.data(), 2, -1, 8, false},
                                    CanvasPixels{buffer.data(), 2, 2, 7, false}})
        EXPECT_FALSE(wrapper.readPixels(source, bad));
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(16, 0));
}

}
}
