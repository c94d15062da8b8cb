// Replayed pictures as the program's scripts get them: toolkit images over the canvas, drawn and saved as
// quelt3d-replay writes the same picture, also once the canvas's own userdata is collected.
#include "qellua/tests/DrawingFixture.h"
#include "qellua/ui/PixelImageProxy.h"
#include "telemetry/threed/ReplayEngineLibrary.h"
#include "telemetry/threed/tests/support/EngineRuns.h"
#include "tools/tests/support/DumpProgram.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>

namespace {

using telemetry::testing::quadFrameStart;

// "" when the pictures are equal, else their sizes or their first differing pixel.
std::string difference(const QImage& actual, const QImage& expected)
{
    // Comparing sizes first also keeps the pixel reads below within both images. Two null images
    // count as equal, so callers must rule those out themselves.
    if (actual.size() != expected.size())
        return "size " + std::to_string(actual.width()) + "x" + std::to_string(actual.height()) + ", expected " +
               std::to_string(expected.width()) + "x" + std::to_string(expected.height());
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                       QString::number(actual.pixel(x, y), 16).toStdString() + ", expected " +
                       QString::number(expected.pixel(x, y), 16).toStdString();
    return "";
}

// Keeps the same quad scene twice, as a capture file for the external program and as a run in this
// process for the engine, so that both pictures come from the same commands.
class ReplayImage : public qellua_tests::DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        telemetry::registerQuelt3DReplayEngine(L, qellua::vellam::newProxyOverPixels);
        ASSERT_TRUE(telemetry::testing::quadScene(4).save(capture));
        run = telemetry::testing::runOf(telemetry::processRunList(), telemetry::testing::quadScene(4));
        // Scripts find the run's number in the global RUN.
        Run("RUN = " + std::to_string(run));
    }

    // The order matters: script objects are collected while the Lua state still exists, and the
    // run is closed only after the replay threads were shut down.
    void TearDown() override
    {
        Collect();
        DrawingTest::TearDown();
        telemetry::shutdownReplayThreads();
        telemetry::RunListGuard guard(true);
        guard.list().closeRun(run);
    }

    // The picture quelt3d-replay writes for the command.
    QImage directPicture(uint32_t command)
    {
        const std::string png = (std::filesystem::temp_directory_path() / "direct.png").string();
        EXPECT_EQ(telemetry::testing::runProgram(QUELT3D_REPLAY, {capture, std::to_string(command), png}).status, 0);
        // All pictures are converted to one pixel format before they are compared.
        return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_ARGB32);
    }

    const std::string capture = (std::filesystem::temp_directory_path() / "quads.kvl").string();
    uint32_t run = 0;
};

TEST_F(ReplayImage, DrawnAndSavedLikeQuelt3dReplaysPictureAfterItsCanvasUserdataWent)
{
    const uint32_t draw = quadFrameStart(2) + 1;
    Run("engine = Quelt3DReplayEngine:new(RUN, 17, 0, false) engine:addSeekRequest(" + std::to_string(draw) + ")");
    // The result may take a while to arrive, so the script polls and keeps the images in the
    // global `result` once a command comes back.
    ASSERT_TRUE(telemetry::testing::eventually([&] {
        return Eval("(function() local command, images = engine:getNextSeekResult() "
                    "if command then result = images end return command ~= nil end)()") == "true";
    }));
    // The weak table does not keep the canvas userdata alive, so after the collection raw[1] is
    // nil unless something else still holds it. Only `image` stays referenced.
    Run("image = result.image raw = setmetatable({result.rawImage}, {__mode = 'v'}) result = nil");
    Collect();
    EXPECT_EQ(Eval("raw[1]"), "nil");

    const QImage expected = directPicture(draw);
    // Without this, a failed direct replay could match a null saved image.
    ASSERT_FALSE(expected.isNull());
    const std::string saved = (std::filesystem::temp_directory_path() / "saved.png").string();
    EXPECT_EQ(Eval("image:SaveAsPNG('" + saved + "')"), "true");
    EXPECT_EQ(difference(QImage(QString::fromStdString(saved)).convertToFormat(QImage::Format_ARGB32), expected), "");

    // The surface is released before its picture is read, and a picture of another size than 32x32
    // would fail the size comparison.
    Run("local ctx, s = supplier:CreateOffscreenSurface(32, 32, false) s:DrawImage2(image, R(0, 0, 32, 32)) "
        "drawn = s:GetSurfaceImage() s:Release() ctx:Release()");
    EXPECT_EQ(difference(GlobalImage("drawn").convertToFormat(QImage::Format_ARGB32), expected), "");
}

}
