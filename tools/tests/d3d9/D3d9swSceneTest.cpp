// d3d9sw-scene as a program: exact coverage, the same bytes on every run, its exit statuses and messages.
#include "tools/tests/d3d9/SceneFixture.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

namespace d3d9sw::scenetest {
namespace {

// Runs the scene program on small text scenes and judges it by its exit status, its error output
// and the picture file it leaves. A test builds a mesh, joins its lines with state and draw
// commands, and passes the text to run, which writes NAME.scene and has the program write
// NAME.out. The pixel and hash checks find those files by the same name, so they must come after a
// run of that name. Tests share the temporary folder, where SetUp puts the shader token files, and
// the D3D9SW_THREADS variable, which a test sets just around a run.
class D3d9swSceneTest : public ::testing::Test {
protected:
    void SetUp() override { writeCommonShaders(); }

    // Scenes name shaders without an extension: sceneFor turns "vs through" into "vs through.tok",
    // the file SetUp wrote.
    DumpOutcome run(const std::string& name, const std::string& scene)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the program opens it.
        std::ofstream(folder() / (name + ".scene")) << sceneFor(scene, ".tok");
        return runProgram(D3D9SW_SCENE, {(folder() / (name + ".scene")).string(), (folder() / (name + ".out")).string()});
    }

    // The scene run last as `name`, on any number of threads, gives the picture whose hash is `hash`.
    void expectTheSamePicture(const std::string& name, std::uint64_t hash)
    {
        // Reuses the scene file of the last run but draws into NAME.threadsN.out, so NAME.out
        // stays as that run left it.
        expectTheSamePictureOnAnyThreads(name, D3D9SW_SCENE, [&](const std::filesystem::path& out) {
            return std::vector<std::string>{(folder() / (name + ".scene")).string(), out.string()};
        }, hash);
    }

    // The red channel of every pixel of an A8R8G8B8 result, in steps of 1/255.
    std::vector<int> reds(const std::string& name, UINT width, UINT height)
    {
        // An unreadable picture or one of another size gives no texels, and so an empty result.
        const Picture picture = readPicture(folder() / (name + ".out"), D3DFMT_A8R8G8B8, width, height);
        std::vector<int> out;
        // Rounds instead of truncating, since 51/255 scaled back by 255 may land just below 51 in
        // float.
        for (const Float4& texel : picture.texels)
            out.push_back(int(std::lround(texel[0] * 255.0f)));
        return out;
    }
};

// Source and target are added unscaled, so a pixel's value counts the triangles that covered it: 0
// for a gap, 51 for one layer, 102 for two when a layer adds 51. Culling is off, so winding cannot
// hide a triangle.
constexpr const char* kAdditive = "rs CULLMODE NONE\nrs ALPHABLENDENABLE TRUE\nrs SRCBLEND ONE\nrs DESTBLEND ONE\n";

TEST_F(D3d9swSceneTest, AnAdditiveFanOfThinTrianglesAroundSharedVerticesCoversEveryInnerPixelOnce)
{
    // The nudge becomes 0.5/1e9 in clip space, against 2/64 for a pixel of this target.
    Mesh mesh(1e9f, 1e9f);  // exact positions: shared vertices anywhere, centres included
    // One fifth of full scale: up to five layers can be told apart before the sum saturates at
    // 255.
    const float step = 51.0f / 255.0f;
    // In pixels this is (0.013 + 1) * 32 = 32.416 across and (1 + 0.021) * 32 = 32.672 down, the
    // point the distance test below measures from.
    const std::uint16_t centre = mesh.vertex({0.013f, -0.021f, 0.5f, 1}, {step, step, step, step});
    constexpr int kSlices = 40;
    std::vector<std::uint16_t> rim;
    for (int i = 0; i < kSlices; ++i) {
        const double angle = 2 * M_PI * i / kSlices;
        rim.push_back(mesh.vertex({float(0.9 * std::cos(angle)), float(0.9 * std::sin(angle)), 0.5f, 1},
                                  {step, step, step, step}));
    }
    // Neighbouring slices use the same vertex by index, so their common edge has identical
    // coordinates on both sides. The modulo closes the fan: slice 39 joins rim vertices 39 and 0.
    for (int i = 0; i < kSlices; ++i)
        mesh.indices.insert(mesh.indices.end(), {centre, rim[std::size_t(i)], rim[std::size_t((i + 1) % kSlices)]});
    const DumpOutcome outcome = run("fan", "target 64 64 A8R8G8B8\nclear TARGET 0 1 0\nvs through\nps colour\n" +
                                               mesh.lines("fan") + kAdditive + mesh.draw(0, kSlices));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<int> red = reds("fan", 64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int value = red[std::size_t(y * 64 + x)];
            // Holds for pixels outside and on the rim too: 102 would mean that two slices both
            // claimed a pixel on their shared edge.
            EXPECT_TRUE(value == 0 || value == 51) << x << "," << y << ": " << value;
            // Pixels well inside the rim (radius 28.8 pixels around 32.4, 32.7) are covered.
            if (std::hypot(x - 32.416, y - 32.672) < 27.0) {
                // The rim is centred on pixel (32, 32), about 0.8 from the shared vertex. A pixel
                // within 27 of that vertex is thus within 27.8 of the rim's centre, while the 40
                // straight sides come no closer than 28.8 * cos(pi / 40), about 28.7.
                EXPECT_EQ(value, 51) << x << "," << y;
            }
        }
    expectTheSamePicture("fan", 0x13f1a6afed4ecf89ULL);
}

TEST_F(D3d9swSceneTest, AHalfPixelCorrectedQuadOverTheTargetCoversEveryPixelOnce)
{
    Mesh mesh(1e9f, 1e9f);
    // A pixel is 2/48 by 2/40 in clip space, so dx and dy are half a pixel. Moved left and up by
    // that, the quad spans -0.5 to 47.5 and -0.5 to 39.5, with the pixel centres, which lie at
    // whole numbers, inside its outer edges.
    const float step = 51.0f / 255.0f, dx = 1.0f / 48.0f, dy = 1.0f / 40.0f;
    const std::size_t quad = mesh.rectangle(-1 - dx, 1 + dy, 1 - dx, -1 + dy, 0.5f, {step, step, step, step});
    const DumpOutcome outcome = run("quad", "target 48 40 A8R8G8B8\nclear TARGET 0 1 0\nvs through\nps colour\n" +
                                                mesh.lines("quad") + kAdditive + mesh.draw(quad, 2));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<int> red = reds("quad", 48, 40);
    // Counting exact values of 51 catches both faults along the diagonal: a missed pixel stays 0
    // and one drawn by both triangles reaches 102.
    EXPECT_EQ(std::count(red.begin(), red.end(), 51), 48 * 40);
    expectTheSamePicture("quad", 0xcdab82aac3a8e925ULL);
}

TEST_F(D3d9swSceneTest, RunsGiveTheSameBytesOnAnyNumberOfThreads)
{
    std::vector<std::uint8_t> texels;
    // The levels follow one another from 16x16 down to 1x1, 341 texels in all, matching the five
    // levels of the texture line below.
    for (int i = 0; i < 16 * 16 + 8 * 8 + 4 * 4 + 2 * 2 + 1; ++i)
        texels.insert(texels.end(), {std::uint8_t(i * 7), std::uint8_t(i * 13), std::uint8_t(i * 29), 200});
    writeVector("noise.tex", texels);
    Mesh mesh(160, 160);  // large enough for the draws to be shared among threads
    std::string draws;
    for (int i = 0; i < 12; ++i) {
        // w cycles through 1, 1.3 and 1.6. Corners whose x and y are scaled by w stay put after
        // the division, while the differing w within a quad makes the texture coordinates
        // interpolate in perspective.
        const float a = float(i) * 0.5f, z = 0.1f + 0.07f * float(i), w = 1.0f + 0.3f * float(i % 3);
        draws += mesh.draw(mesh.quad({std::cos(a) * w, std::sin(a) * w, z * w, w}, {0.8f * w, 0.1f * w, z * w, w},
                                     {-0.3f * w, -0.9f * w, z, w}, {0.6f, -0.7f, z, 1}, {0, 0, 0, 1},
                                     {2.5f, 0.3f, 0, 1}, {0.2f, 1.7f, 0, 1}, {1.9f, 2.2f, 0, 1}),
                           2);
    }
    const std::string scene = "target 160 160 A8R8G8B8 depth\nclear TARGET|ZBUFFER 0xFF203040 1 0\nvs through\n"
                              "ps texture\ntexture 0 2d A8R8G8B8 16 16 5 noise.tex\nss 0 MINFILTER LINEAR\n"
                              "ss 0 MAGFILTER LINEAR\nss 0 MIPFILTER LINEAR\nrs CULLMODE NONE\n"
                              "rs ALPHABLENDENABLE TRUE\nrs SRCBLEND SRCALPHA\nrs DESTBLEND INVSRCALPHA\n" +
                              mesh.lines("runs") + draws;
    // Three runs as they come, then one on a single thread and one on four.
    std::vector<std::uint8_t> first;
    for (const char* threads : {"", "", "", "1", "4"}) {
        if (*threads)
            setenv("D3D9SW_THREADS", threads, 1);
        const DumpOutcome outcome = this->run("runs", scene);
        // Unset before the assertion, which leaves the test on failure and would otherwise pass
        // the count on to later runs.
        unsetenv("D3D9SW_THREADS");
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const std::vector<std::uint8_t> bytes = readAll(folder() / "runs.out");
        if (first.empty())
            first = bytes;
        // Compares the files as they stand, encoding included; the hash check below decodes a PNG
        // first and so compares pixels.
        EXPECT_EQ(bytes, first) << "threads " << threads;
    }
    expectTheSamePicture("runs", 0xe641ab26c7be33b0ULL);
}

TEST_F(D3d9swSceneTest, TrianglesWithACoordinateThatIsNotFiniteAreDroppedOnAnyNumberOfThreads)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // A triangle beside a quad large enough to be shared among threads; `change` alters its vertices.
    const auto scene = [&](const std::string& name, bool withTriangle,
                           const std::function<void(std::array<std::array<float, 4>, 3>&)>& change) {
        // The triangle's vertices go into the mesh whether or not it is drawn, so the scenes with
        // and without it differ in the final draw. Quad and unaltered triangle lie on opposite
        // sides of x = 0, so neither hides the other.
        Mesh mesh(256, 256);
        const std::size_t quad = mesh.rectangle(-0.9f, 0.9f, -0.05f, -0.9f, 0.5f, {0.8f, 0.2f, 0.1f, 1});
        std::array<std::array<float, 4>, 3> corners{{{0.1f, 0.8f, 0.5f, 1}, {0.9f, 0.7f, 0.5f, 1}, {0.4f, -0.8f, 0.5f, 1}}};
        // Must come before the vertices are added, because vertex copies the position. It also
        // scales the nudge by w, so a NaN in w spreads to x and y.
        change(corners);
        // Taken after the quad's six indices and before the triangle's three, so it is 6, the
        // first index of the second draw.
        const std::size_t triangle = mesh.indices.size();
        for (const auto& corner : corners)
            mesh.indices.push_back(mesh.vertex(corner, {0.1f, 0.9f, 0.3f, 1}));
        return "target 256 256 A8R8G8B8\nclear TARGET 0xFF000000 1 0\nvs through\nps colour\nrs CULLMODE NONE\n" +
               mesh.lines(name) + mesh.draw(quad, 2) + (withTriangle ? mesh.draw(triangle, 1) : "");
    };
    // Uses EXPECT because a fatal assertion cannot return from a function that yields a value; a
    // failed run is still reported.
    const auto picture = [&](const std::string& name, const std::string& text, const char* threads) {
        setenv("D3D9SW_THREADS", threads, 1);
        const DumpOutcome outcome = run(name, text);
        unsetenv("D3D9SW_THREADS");
        EXPECT_EQ(outcome.status, 0) << name << " on " << threads << " threads: " << outcome.err;
        return readAll(folder() / (name + ".out"));
    };
    const std::vector<std::uint8_t> quadOnly = picture("finite", scene("finite", false, [](auto&) {}), "1");
    // Without this, a reference that could not be read would equal another unreadable picture, and
    // a dropped case would pass for nothing.
    ASSERT_FALSE(quadOnly.empty());
    struct Case {
        const char* name;
        std::function<void(std::array<std::array<float, 4>, 3>&)> change;
        bool drawn;
    };
    // The first subscript is the corner, the second the coordinate. In the last case both ends fit
    // a float, whose limit is about 3.4e38, but their difference of 6e38 becomes infinity.
    const Case cases[] = {
        {"nan-x", [&](auto& v) { v[0][0] = nan; }, false},
        {"nan-y", [&](auto& v) { v[1][1] = nan; }, false},
        {"nan-z", [&](auto& v) { v[2][2] = nan; }, false},
        {"nan-w", [&](auto& v) { v[0][3] = nan; }, false},
        {"inf-x", [&](auto& v) { v[1][0] = inf; }, false},
        {"minus-inf-x", [&](auto& v) { v[1][0] = -inf; }, false},
        {"inf-y", [&](auto& v) { v[2][1] = inf; }, false},
        {"minus-inf-y", [&](auto& v) { v[2][1] = -inf; }, false},
        // Finite, far beyond the guard band: clipped and drawn.
        {"huge-x", [&](auto& v) { v[1][0] = 3e38f; }, true},
        // Finite, but its span overflows float where the clipper cuts it.
        {"huge-span", [&](auto& v) { v[0][0] = -3e38f, v[1][0] = 3e38f; }, false},
    };
    for (const Case& c : cases) {
        const std::string text = scene(c.name, true, c.change);
        // Both runs write the same file; the first picture is read into memory before the second
        // run replaces it.
        const std::vector<std::uint8_t> one = picture(c.name, text, "1"), eight = picture(c.name, text, "8");
        EXPECT_TRUE(one == eight) << c.name << ": 1 and 8 threads differ";
        // A dropped triangle must leave exactly the quad's picture and a drawn one must change it,
        // hence the comparison with the negated flag.
        EXPECT_EQ(one == quadOnly, !c.drawn) << c.name << (c.drawn ? ": not drawn" : ": drawn");
    }
}

TEST_F(D3d9swSceneTest, ADrawSamplingTheTextureItRendersIntoReadsItAsBeforeTheDrawOnAnyNumberOfThreads)
{
    std::vector<std::uint8_t> texels;
    // Green rises by 3 with the row and the other channels vary along it, so texels fetched from a
    // wrong row or column change the picture.
    for (int i = 0; i < 256 * 256; ++i)
        texels.insert(texels.end(), {std::uint8_t(i * 7), std::uint8_t(i / 256 * 3), std::uint8_t(i * 13 + i / 256), 255});
    writeVector("feedback.tex", texels);
    Mesh mesh(256, 256);
    // Each draw reads texels that other rows of the same draw write.
    const std::size_t shifted = mesh.quad({-1, 1, 0.5f, 1}, {1, 1, 0.5f, 1}, {-1, -1, 0.5f, 1}, {1, -1, 0.5f, 1},
                                          {0.13f, 0.41f, 0, 1}, {1.29f, 0.37f, 0, 1}, {0.11f, 1.52f, 0, 1},
                                          {1.31f, 1.49f, 0, 1});
    // Coordinates run from 0 to 1 over the whole target, and point sampling keeps neighbouring
    // texels from being mixed when the result is shown.
    const std::size_t copy = mesh.quad({-1, 1, 0.5f, 1}, {1, 1, 0.5f, 1}, {-1, -1, 0.5f, 1}, {1, -1, 0.5f, 1},
                                       {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1});
    // The texture is bound for sampling and as the target at once. The shifted quad starts at
    // (0.13, 0.41), some 33 texels across and 105 rows down, so its top rows read what lower rows
    // overwrite. Three such draws in a row carry an early wrong read into the later ones, before
    // the copy to the main target.
    const std::string scene = "target 256 256 A8R8G8B8\nvs through\nps texture\nrs CULLMODE NONE\n" + mesh.lines("feedback") +
                              "texture 0 2d A8R8G8B8 256 256 1 feedback.tex rt\nrendertarget 0 0\n"
                              "ss 0 MINFILTER LINEAR\nss 0 MAGFILTER LINEAR\n" +
                              mesh.draw(shifted, 2) + mesh.draw(shifted, 2) + mesh.draw(shifted, 2) +
                              "rendertarget main\nss 0 MINFILTER POINT\nss 0 MAGFILTER POINT\n" + mesh.draw(copy, 2);
    std::vector<std::uint8_t> single;
    for (int run = 0; run < 11; ++run) {
        // Run 0 on one thread is the reference. Ten runs on eight threads follow, since a clash
        // between threads need not show in a single run.
        setenv("D3D9SW_THREADS", run == 0 ? "1" : "8", 1);
        // The loop variable hides the fixture's method, so the call needs this.
        const DumpOutcome outcome = this->run("feedback", scene);
        unsetenv("D3D9SW_THREADS");
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const std::vector<std::uint8_t> picture = readAll(folder() / "feedback.out");
        if (run == 0)
            single = picture;
        else
            EXPECT_TRUE(picture == single) << "run " << run << " on 8 threads differs from the run on one";
    }
}

TEST_F(D3d9swSceneTest, ClearingDepthToOneLetsEveryNearerPixelPass)
{
    // The usual nudge for a 16x16 target would move the quad a quarter of a pixel right and down,
    // off the centres of column 0 and row 0, leaving 15 * 15 pixels covered instead of 256.
    Mesh mesh(1e9f, 1e9f);
    // Depth 0.999 lies just in front of the cleared 1, so a clear value stored even slightly too
    // low could reject it.
    const std::size_t quad = mesh.rectangle(-1, 1, 1, -1, 0.999f, {1, 1, 1, 1});
    const DumpOutcome outcome = run("clearone", "target 16 16 A8R8G8B8 depth\nclear TARGET|ZBUFFER 0 1 0\n"
                                                "vs through\nps colour\n" + mesh.lines("clearone") +
                                                    "rs CULLMODE NONE\n" + mesh.draw(quad, 2));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<int> red = reds("clearone", 16, 16);
    EXPECT_EQ(std::count(red.begin(), red.end(), 255), 16 * 16);
}

TEST_F(D3d9swSceneTest, ExitStatusesAndMessages)
{
    Mesh mesh(64, 64);
    mesh.rectangle(-1, 1, 1, -1, 0.5f, {1, 1, 1, 1});
    const std::string streams = mesh.lines("statuses");
    // The sizes are given because the data holds zero bytes, at which a C string would end.
    writeBytes("bad.tok", "\x00\x02\xFE\xFF\x99\x00\x00\x00", 8);
    // A ps_2_0 stream whose one instruction says 14 more tokens follow, and then ends.
    writeBytes("cut.tok", "\x00\x02\xFF\xFF\x01\x00\x00\x0E", 8);
    // Three bytes do not make up even one 32-bit token.
    writeBytes("short.tok", "\x00\x02\xFE", 3);
    struct Case {
        std::string scene;
        int status;
        std::string message;
    };
    // Status 2 stands for a scene that cannot be understood, 1 for a file that cannot be read or
    // written, and 3 for a device call that failed. The line number in a message counts blank and
    // comment lines too.
    const Case cases[] = {
        {"target 8 8 A8R8G8B8\nclear TARGET 0xFF00FF00 1 0\n", 0, ""},
        {"# nothing but a comment\n", 2, "line 1: the first command must be target"},
        {"clear TARGET 0 1 0\n", 2, "line 1: the first command must be target"},
        {"target 8 8 A8R8G8B8\n\ntarget 8 8 A8R8G8B8\n", 2, "line 3: target must be the first command"},
        {"target 8 8 A8R8G8B8\nrs NOSUCHSTATE 1\n", 2, "line 2: bad rs line"},
        {"target 8 8 A8R8G8B8\nrs ZFUNC SOMETIMES\n", 2, "line 2: bad rs line"},
        {"target 8 8 A8R8G8B8\ndraw 0 1\n", 2, "line 2: bad draw line"},
        {"target 8 8 A8R8G8B8\nwobble\n", 2, "line 2: unknown command wobble"},
        {"target 8 8 BOGUS\n", 2, "line 1: bad target line"},
        {"target 8 8 A8R8G8B8\nvs missing\n", 1, "line 2: cannot read"},
        {"target 8 8 A8R8G8B8\nvs bad\n", 3, "line 2: CreateVertexShader failed"},
        {"target 8 8 A8R8G8B8\nps cut\n", 3, "line 2: CreatePixelShader failed"},
        {"target 8 8 A8R8G8B8\nvs short\n", 3, "line 2: CreateVertexShader failed"},
        {"target 8 8 A8R8G8B8\n" + streams + "draw 0 1 3\n", 3, "line 5: DrawIndexedPrimitive failed"},
        {"target 8 8 DXT1\n", 3, "line 1: CreateRenderTarget failed"},
        {"target 8 8 A8R8G8B8\nclear ZBUFFER 0 1 0\n", 3, "line 2: Clear failed"},
        {"target 8 8 A8R8G8B8\nss 99 MINFILTER LINEAR\n", 3, "line 2: SetSamplerState failed"},
    };
    for (const Case& c : cases) {
        const DumpOutcome outcome = run("status", c.scene);
        EXPECT_EQ(outcome.status, c.status) << c.scene;
        // Looks for a part of the output, so a message may go on with details such as a path.
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << c.scene << " gave " << outcome.err;
    }
    // No arguments at all count as wrong usage, with the same status as a bad scene.
    EXPECT_EQ(runProgram(D3D9SW_SCENE, {}).status, 2);
    EXPECT_EQ(runProgram(D3D9SW_SCENE, {(folder() / "absent.scene").string(), "out"}).status, 1);
    std::ofstream(folder() / "ok.scene") << "target 8 8 A8R8G8B8\n";
    // The scene itself is valid here; the output's folder does not exist, so writing the result is
    // what fails.
    EXPECT_EQ(runProgram(D3D9SW_SCENE, {(folder() / "ok.scene").string(), (folder() / "no/such/dir/out").string()}).status,
              1);
    // Other formats come out as raw rows, top first, without padding.
    std::ofstream(folder() / "raw.scene") << "target 3 2 R32F\nclear TARGET 0xFF808080 1 0\n";
    ASSERT_EQ(runProgram(D3D9SW_SCENE, {(folder() / "raw.scene").string(), (folder() / "raw.out").string()}).status, 0);
    const std::vector<std::uint8_t> raw = readAll(folder() / "raw.out");
    // Three texels of four bytes make a row of 12, and two rows 24; padded rows would give a
    // larger file.
    ASSERT_EQ(raw.size(), 3u * 2u * 4u);
    float first;
    // Copied out because the file was read as plain bytes, not as float objects.
    std::memcpy(&first, raw.data(), 4);
    // R32F keeps the red of the clear colour, 0x80 or 128, as 128/255 without rounding it to 8
    // bits again.
    EXPECT_EQ(first, 128.0f / 255.0f);
}

}
}
