// quelt3d-replay's command line: usage, captures it cannot use, command numbers, error lines and the picture chosen.
#include "quelt3d/commands/tests/support/CaptureWriter.h"
#include "tools/tests/replay/ReplayScene.h"
#include "tools/tests/support/DumpProgram.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace quelt3d::commands;
using quelt3d::testing::CaptureWriter;
using telemetry::testing::runProgram;

std::string temporary(const std::string& name) { return (std::filesystem::temp_directory_path() / name).string(); }

template <class Call>
std::string shortText(const Call& command)
{
    // The command's own stream output is what an error line of the replay ends with, so expected
    // lines are built from it instead of being spelled out.
    std::ostringstream out;
    out << command;
    return out.str();
}

CaptureWriter& clearTo(CaptureWriter& writer, float red, float green, float blue, std::string* text = nullptr)
{
    // The text is taken inside the callback once the fields are set; taken earlier it would
    // describe a clear with other values. Returning the writer lets calls nest, and the innermost
    // call is recorded first.
    return writer.call<Cmd_Context3D_clear>([&](Cmd_Context3D_clear& c) {
        c.red = red, c.green = green, c.blue = blue, c.alpha = 1, c.depth = 1, c.mask = 7;
        if (text)
            *text = shortText(c);
    });
}

CaptureWriter& backBuffer(CaptureWriter& writer, std::int32_t width, std::int32_t height)
{
    return writer.call<Cmd_Context3D_configureBackBuffer>([&](Cmd_Context3D_configureBackBuffer& c) {
        c.width = width, c.height = height, c.enableDepthAndStencil = true;
    });
}

// A 16 x 16 texture `id` that can be rendered to, made the target.
CaptureWriter& renderToNewTexture(CaptureWriter& writer, std::uint64_t id)
{
    // Two commands are recorded here, the creation and the target change. The command numbers in
    // the cases below count both.
    return writer
        .call<Cmd_Context3D_createTexture>([&](Cmd_Context3D_createTexture& c) {
            c.resultId = id, c.width = c.height = 16, c.format = 1, c.optimizeForRenderToTexture = true;
        })
        .call<Cmd_Context3D_setRenderToTexture>([&](Cmd_Context3D_setRenderToTexture& c) { c.texture = id; });
}

// The pixel at (x, y) of a PNG as red, green, blue, alpha; zeros when it cannot be read.
std::array<int, 4> pixelAt(const std::string& path, std::size_t x, std::size_t y)
{
    // libpng's simplified reader needs a zeroed image with its version set before the first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<std::uint8_t> rgba;
    if (png_image_begin_read_from_file(&image, path.c_str())) {
        // Asking for RGBA makes libpng convert whatever the file holds, so four bytes a pixel is
        // right for the size and for the index below.
        image.format = PNG_FORMAT_RGBA;
        rgba.resize(PNG_IMAGE_SIZE(image));
        png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr);
    }
    // For (16, 8) in a picture 64 wide this is (8 * 64 + 16) * 4 = 2112. When the file could not
    // be opened the vector is still empty, and the next test answers zeros.
    const std::size_t at = (y * image.width + x) * 4;
    if (rgba.size() < at + 4)
        return {0, 0, 0, 0};
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

// A green quad over a red clear, then an upload into a level the texture does not have.
std::uint64_t writeChecksCapture(std::string& uploadText)
{
    // Program, vertex buffer, index buffer and texture each take id 1 in this capture.
    replaytest::ReplayScene scene("checks", 64, 64, false);
    replaytest::Mesh mesh(64, 64);
    const std::size_t quad = mesh.rectangle(-0.97f, 0.97f, 0.97f, -0.97f, 0.5f, {0, 1, 0, 1});
    scene.clear({1, 0, 0, 1}).colourProgram(1).mesh(mesh, 1, 1).draw(1, mesh, quad, 2);
    const std::vector<std::uint8_t> texels(8 * 8 * 4, 0x80);
    scene.capture()
        .call<Cmd_Context3D_createTexture>([](Cmd_Context3D_createTexture& c) {
            c.resultId = 1, c.width = 8, c.height = 8, c.format = replaytest::kBgra;
        })
        .call<Cmd_Texture3D_upload>([&](Cmd_Texture3D_upload& c) {
            // A row is 8 texels of 4 bytes, hence 32 bytes a line and 256 bytes in `texels`.
            c.textureId = 1, c.format = replaytest::kBgra, c.srcw = 8, c.srch = 8, c.srcbytesperline = 32;
            // An 8 x 8 texture has levels 0 to 3 (8, 4, 2 and 1 texels wide), so level 9 does not
            // exist.
            c.miplevel = 9;
            c.srcdataAssign(quelt3d::testing::payloadCopy(texels), quelt3d::testing::payloadSize(texels));
            uploadText = shortText(c);
        });
    scene.save();
    // The upload is the last call recorded, so the count is also the number its error line must
    // carry.
    return scene.commands();
}

// `out` must match the whole output, while `err` need only occur in the errors; an empty `err`
// therefore matches whatever was printed. `pixel` is compared for status 0 alone.
struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;                  // a part of the errors
    std::array<int, 4> pixel = {};  // the picture's pixel at `at` when it was written
    std::array<std::size_t, 2> at = {0, 0};
};

TEST(Quelt3dReplay, ExitStatusesAndLines)
{
    // A clear before a back buffer is configured, as command 1: the replay reports it as an error
    // and has no picture to write.
    std::string unclearedText;
    CaptureWriter uncleared;
    clearTo(uncleared, 1, 0, 0, &unclearedText);
    uncleared.save(temporary("uncleared.kvl"));

    CaptureWriter red;
    // Configure, clear and present make the 3 commands that the range cases expect; the frame mark
    // is not counted.
    clearTo(backBuffer(red, 64, 32), 1, 0, 0).frame().call<Cmd_Context3D_present>([](auto&) {});
    red.save(temporary("red.kvl"));
    const std::vector<std::uint8_t>& bytes = red.bytes();
    // Dropping the last byte leaves the end of the stream incomplete, which must be reported as
    // unparsable data and not replayed in part.
    telemetry::testing::writeStream("cut.kvl", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1));

    CaptureWriter face;
    backBuffer(face, 64, 64)
        .call<Cmd_Context3D_createCubeTexture>([](Cmd_Context3D_createCubeTexture& c) {
            // The id is 77, yet the picture line says "texture 1", and ids 5 and 6 below come out
            // as 1 and 2: the line does not print the recorded id.
            c.resultId = 77, c.size = 16, c.format = 1, c.optimizeForRenderToTexture = true;
        })
        .call<Cmd_Context3D_setRenderToTexture>([](Cmd_Context3D_setRenderToTexture& c) {
            c.texture = 77, c.surfaceSelector = 3;
        });
    clearTo(face, 0, 1, 0);
    face.save(temporary("face.kvl"));

    // Texture targets not drawn into: one set over a red back buffer, one set after another was drawn green.
    CaptureWriter undrawn;
    // Read from the inside out: configure is 1, clear 2, create 3 and the target change 4, the
    // command that case asks for.
    renderToNewTexture(clearTo(backBuffer(undrawn, 64, 64), 1, 0, 0), 5);
    undrawn.save(temporary("undrawn.kvl"));
    CaptureWriter switched;
    // The same four commands, then the green clear as 5, and texture 6 created and set as 6 and 7.
    // At command 7 the picture must be texture 6, still zero, not the green one.
    renderToNewTexture(clearTo(renderToNewTexture(clearTo(backBuffer(switched, 64, 64), 1, 0, 0), 5), 0, 1, 0), 6);
    switched.save(temporary("switched.kvl"));

    // A back buffer drawn red, then configured larger and not drawn into.
    CaptureWriter resized;
    // The second configure is command 3. The picture must have the new size 64 x 64 and none of
    // the red drawn before it.
    backBuffer(clearTo(backBuffer(resized, 64, 32), 1, 0, 0), 64, 64);
    resized.save(temporary("resized.kvl"));

    std::string uploadText;
    // Building `last` writes the capture and fills `uploadText`, so this must come before the
    // expected error line is put together.
    const std::string checks = temporary("checks.kvl"), last = std::to_string(writeChecksCapture(uploadText));
    const std::string uploadError = "error 3675 command " + last + ": " + uploadText + "\n";

    const std::string png = temporary("out.png");
    // The statuses are 0 for a written picture, 1 for a file that cannot be used or written, 2 for
    // usage, 3 for a command number out of range and 4 when there is no picture. Pixel (16, 8)
    // lies inside the quad but off its edges and diagonals: green when filled, the red clear in
    // wire frame.
    const Case cases[] = {
        {"no arguments", {}, 2, "", "usage: quelt3d-replay"},
        {"unknown transcoding", {"--transcode", "dxt", temporary("red.kvl"), "1", png}, 2, "", "usage"},
        {"negative count", {temporary("red.kvl"), "-1", png}, 2, "", "usage"},
        {"missing capture", {temporary("absent.kvl"), "1", png}, 1, "", "quelt3d-replay: cannot open"},
        {"cut capture", {temporary("cut.kvl"), "1", png}, 1, "", "unparsableTelemetryData: "},
        {"command 0", {temporary("red.kvl"), "0", png}, 3, "", "holds 3 3D commands"},
        {"past the last", {temporary("red.kvl"), "4", png}, 3, "", "holds 3 3D commands"},
        {"far past the last", {temporary("red.kvl"), "99999999999999999999999", png}, 3, "",
         "no command 99999999999999999999999: the capture holds 3"},
        {"error line", {temporary("uncleared.kvl"), "1", png}, 4,
         "error 3698 command 1: " + unclearedText + "\nno picture\n", ""},
        {"normal mode", {"--normal", temporary("uncleared.kvl"), "1", png}, 4, "no picture\n", ""},
        {"back buffer", {"--version", "19", temporary("red.kvl"), "3", png}, 0, "picture 64 32 back-buffer\n", "",
         {255, 0, 0, 255}},
        {"cube face", {temporary("face.kvl"), "4", png}, 0, "picture 16 16 texture 1 face 3\n", "",
         {0, 255, 0, 255}},
        {"texture target not drawn into", {temporary("undrawn.kvl"), "4", png}, 0, "picture 16 16 texture 1\n", "",
         {0, 0, 0, 0}},
        {"texture target after another", {temporary("switched.kvl"), "7", png}, 0, "picture 16 16 texture 2\n", "",
         {0, 0, 0, 0}},
        {"back buffer not drawn since configured", {temporary("resized.kvl"), "3", png}, 0,
         "picture 64 64 back-buffer\n", "", {0, 0, 0, 0}},
        {"texture format check", {checks, last, png}, 0, uploadError + "picture 64 64 back-buffer\n", "",
         {0, 255, 0, 255}, {16, 8}},
        {"no texture format check before 17", {"--version", "16", checks, last, png}, 0,
         "picture 64 64 back-buffer\n", "", {0, 255, 0, 255}, {16, 8}},
        {"wire frame", {"--wireframe", checks, last, png}, 0, uploadError + "picture 64 64 back-buffer\n", "",
         {255, 0, 0, 255}, {16, 8}},
        {"picture not written", {temporary("red.kvl"), "2", temporary("absent/out.png")}, 1,
         "picture 64 32 back-buffer\n", "quelt3d-replay: cannot write"},
    };
    for (const Case& c : cases) {
        // The cases share one output path. A picture left by the case before would otherwise
        // satisfy the existence check below.
        std::filesystem::remove(png);
        const telemetry::testing::DumpOutcome outcome = runProgram(QUELT3D_REPLAY, c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.name << ": " << outcome.err;
        EXPECT_EQ(outcome.out, c.out) << c.name;
        EXPECT_NE(outcome.err.find(c.err), std::string::npos) << c.name << ": " << outcome.err;
        // The picture must exist exactly when the status is 0, so a failing run may not leave one
        // behind.
        EXPECT_EQ(std::filesystem::exists(png), c.status == 0) << c.name;
        if (c.status == 0) {
            EXPECT_EQ(pixelAt(png, c.at[0], c.at[1]), c.pixel) << c.name;
        }
    }
}

}
