// The drivers on runs decoded in 3D standby: the collapsed commands telemetry-dump lists, quelt3d-replay's frames
// replayed from a standby exit as from the whole capture, and its software stage.
#include "quelt3d/commands/tests/support/CaptureWriter.h"
#include "tools/tests/support/DumpProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace quelt3d::commands;
using quelt3d::testing::CaptureWriter;
using quelt3d::testing::payloadCopy;
using quelt3d::testing::payloadSize;
using quelt3d::testing::vuldProgram;
using telemetry::testing::DumpOutcome;
using telemetry::testing::readText;
using telemetry::testing::runProgram;

// Builds random but seeded 3D captures in the temp directory, runs the replay and telemetry-dump
// programs on them as child processes, and checks exit statuses, pictures and listings.
// SeededCapture writes a whole capture in its constructor, so a test saves it and passes the path
// on. Each comparison runs the same capture twice, once whole and once with --standby-until, and
// expects the part after the standby exit to be the same. The tests share nothing in memory, only
// file names under the temp directory, some of which are written again within a test.
constexpr std::int32_t kFloat4 = 64;
// Side of the square back buffer in pixels. The scissor rectangles in change() count on it: x and
// y reach at most 15 and the sides 16, so the far edge is at most 31.
constexpr std::int32_t kSide = 32;

std::string temporary(const std::string& name) { return (std::filesystem::temp_directory_path() / name).string(); }

// Where a capture marks its frames and makes its resources.
struct CaptureShape {
    // Which of the two comes first matters to a reader that has to decide where a frame begins, so
    // the listing test runs both orders.
    bool markFirst = false;  // frame markers just before their frame entries, else just after; at the same time
    bool setUpInFrameOne = false;  // the resources made before the first frame marker, else just after it
};

// Frames that each start with a full clear and draw into the back buffer only, their resources made in the first
// frame and changed, replaced and disposed of in later ones, over state set in any earlier frame.
class SeededCapture {
public:
    // Writes the entire capture here; afterwards it can only be read through capture(). Both
    // shapes hold one frame marker per drawn frame, so body k (from 0) lies in frame k + 2: with
    // frames = 4 the draws are in frames 2 to 5.
    SeededCapture(unsigned seed, int frames, CaptureShape shape = {}) : random_(seed), markFirst_(shape.markFirst)
    {
        // Has to come before the first 3D call: a call that is decoded in standby without a known
        // player version makes the stream malformed, as a later test shows.
        capture_.playerVersion(17);
        // By default this marker closes frame 1 with nothing but the version in it, and the loop
        // below then skips its marker for body 0. With setUpInFrameOne it is the other way round,
        // so the number of markers stays the same.
        if (!shape.setUpInFrameOne)
            nextFrame();
        capture_.call<Cmd_Context3D_configureBackBuffer>([&](auto& c) {
            c.width = c.height = kSide, c.enableDepthAndStencil = random_() % 2 == 1;
        });
        // Program 1 samples no texture. Program 2 leaves its sampling to the sampler state through
        // ignoresampler and multiplies by fc0, so it shows whether state set frames ago survived;
        // program 3 names its own sampling.
        program(1, "mov oc, v0\n");
        program(2, "tex ft0, v0, fs0 <2d, rgba, linear, miplinear, repeat, ignoresampler>\nmul oc, ft0, fc0\n");
        program(3, "tex ft0, v0, fs0 <2d, rgba, nearest, mipnone, clamp>\nadd oc, ft0, v0\n");
        vertexBuffer(1);
        texture(1);
        // The only index buffer, never replaced. Its values stay below 32, the vertex count of
        // every vertex buffer, so it fits whichever buffer is bound.
        capture_.call<Cmd_Context3D_createIndexBuffer>([](auto& c) { c.resultId = 1, c.numIndices = 48; });
        capture_.call<Cmd_IndexBuffer3D_upload16>([&](auto& c) {
            std::vector<std::uint16_t> indices(48);
            for (std::uint16_t& index : indices)
                index = std::uint16_t(random_() % 32);
            c.indexBufferId = 1, c.count = 48, c.sourceAssign(payloadCopy(indices), payloadSize(indices));
        });
        for (int frame = 0; frame < frames; ++frame) {
            if (frame > 0 || shape.setUpInFrameOne)
                nextFrame();
            frameBody(frame);
        }
    }

    const CaptureWriter& capture() const { return capture_; }

private:
    void nextFrame()
    {
        if (markFirst_)
            capture_.frameStart().frame(0);
        else
            capture_.markedFrame();
    }

    // Steps of a thousandth from 0 to 0.999; 1 itself is not reached.
    float unit() { return float(random_() % 1000) / 1000.0f; }

    void program(std::uint64_t id, const std::string& fragment)
    {
        // The same vertex program for all three: va0 becomes the position and va1 goes on as v0,
        // which the fragment programs read as a colour, as texture coordinates or as both.
        const std::vector<std::uint8_t> v = vuldProgram(0, "mov op, va0\nmov v0, va1\n");
        const std::vector<std::uint8_t> f = vuldProgram(1, fragment);
        capture_.call<Cmd_Context3D_createProgram>([&](auto& c) { c.resultId = id; });
        capture_.call<Cmd_Program3D_upload>([&](auto& c) {
            c.programId = id;
            c.vertexProgramAssign(payloadCopy(v), payloadSize(v)), c.fragmentProgramAssign(payloadCopy(f), payloadSize(f));
        });
    }

    void vertexBuffer(std::uint64_t id)
    {
        // Eight 32-bit values make a vertex, two attributes of four floats. All 32 vertices are
        // filled at once because the indices may name any of them.
        capture_.call<Cmd_Context3D_createVertexBuffer>([&](auto& c) { c.resultId = id, c.numVertices = 32, c.data32PerVertex = 8; });
        uploadVertices(id, 0, 32);
    }

    // Positions inside the target, colours and texture coordinates from 0 to 1.
    void uploadVertices(std::uint64_t id, std::uint32_t first, std::uint32_t count)
    {
        std::vector<float> values;
        // Position first, then the second attribute. With unit() between 0 and 0.999, x and y run
        // from -0.9 to 0.8982. The elements of a braced list are evaluated left to right, so the
        // random numbers are drawn in the order written.
        for (std::uint32_t i = 0; i < count; ++i)
            values.insert(values.end(), {unit() * 1.8f - 0.9f, unit() * 1.8f - 0.9f, unit(), 1, unit(), unit(), unit(), 1});
        capture_.call<Cmd_VertexBuffer3D_upload>([&](auto& c) {
            c.contextId = id, c.startVertex = first, c.numVertices = count, c.bytesPerVertex = 32;
            c.srcAssign(payloadCopy(values), payloadSize(values));
        });
    }

    void texture(std::uint64_t id)
    {
        capture_.call<Cmd_Context3D_createTexture>([&](auto& c) { c.resultId = id, c.width = c.height = 8, c.format = 1; });
        // Levels 0 to 3 have sides 8, 4, 2 and 1, the full mip chain of an 8 by 8 texture, so
        // sampling with mip levels finds each one filled.
        for (std::uint32_t level = 0; level < 4; ++level)
            uploadLevel(id, level);
    }

    void uploadLevel(std::uint64_t id, std::uint32_t level)
    {
        const std::int32_t side = 8 >> level;
        // Four bytes a texel: level 1 takes 4 * 4 * 4 = 64 bytes, level 3 takes 4.
        std::vector<std::uint8_t> texels(std::size_t(side * side * 4));
        for (std::uint8_t& texel : texels)
            texel = std::uint8_t(random_());
        capture_.call<Cmd_Texture3D_upload>([&](auto& c) {
            c.textureId = id, c.miplevel = level, c.format = 1, c.srcw = c.srch = side;
            c.srcdataAssign(payloadCopy(texels), payloadSize(texels));
        });
    }

    void frameBody(int frame)
    {
        // Clearing everything first means a picture owes nothing to the pixels of earlier frames.
        // What it still owes them is resources and state, which is just what a standby exit has to
        // restore.
        capture_.call<Cmd_Context3D_clear>([&](auto& c) {
            c.red = unit(), c.green = unit(), c.blue = unit(), c.alpha = 1, c.depth = 1, c.mask = 7;
        });
        for (int step = 0; step < 6; ++step)
            change(frame);
        capture_.call<Cmd_Context3D_present>([](auto&) {});
    }

    // One change of resources or state, then a draw of what is set now.
    void change(int frame)
    {
        // Body 0 works with id 1 from the set-up, body 1 with id 2 and so on; one id names both
        // the vertex buffer and the texture.
        const std::uint64_t newest = 1 + std::uint64_t(frame);
        switch (random_() % 9) {
        case 0: uploadLevel(newest, std::uint32_t(random_() % 4)); break;
        // The range stays inside the buffer: the last start, 23, plus the largest count, 8, gives
        // 31 of 32 vertices.
        case 1: uploadVertices(newest, std::uint32_t(random_() % 24), 1 + std::uint32_t(random_() % 8)); break;
        case 2:
            capture_.call<Cmd_Context3D_setSamplerStateAt>([&](auto& c) {
                c.sampler = 0, c.wrap = std::int32_t(random_() % 2), c.filter = std::int32_t(random_() % 2);
                c.mipfilter = std::int32_t(random_() % 3);
            });
            break;
        case 3:
            capture_.call<Cmd_Context3D_setBlendFactors>([&](auto& c) {
                c.sourceFactor = random_() % 2 ? 3 : 1, c.destFactor = random_() % 2 ? 4 : 0;
            });
            break;
        case 4:
            capture_.call<Cmd_Context3D_setScissorRectangle>([&](auto& c) {
                c.x = std::int32_t(random_() % 16), c.y = std::int32_t(random_() % 16);
                c.w = random_() % 3 ? 0 : 16, c.h = 16;
            });
            break;
        case 5:
            capture_.call<Cmd_Context3D_setColorMask>([&](auto& c) {
                c.red = random_() % 4 != 0, c.green = true, c.blue = random_() % 4 != 0, c.alpha = true;
            });
            break;
        case 6:
            // Sets one register of four floats, the fc0 of program 2. It holds until this case
            // comes up again, perhaps several frames later.
            capture_.call<Cmd_Context3D_setProgramConstants>([&](auto& c) {
                const std::vector<float> values{unit(), unit(), unit(), 1};
                c.programType = 1, c.firstRegister = 0, c.numRegisters = 1;
                c.dataAssign(payloadCopy(values), payloadSize(values));
            });
            break;
        case 7:
            if (frame > 0 && random_() % 2) {  // a new texture and buffer take the place of the old ones
                capture_.call<Cmd_Texture3D_dispose>([&](auto& c) { c.textureId = newest - 1; });
                capture_.call<Cmd_VertexBuffer3D_dispose>([&](auto& c) { c.vertexBufferId = newest - 1; });
            }
            break;
        default:
            capture_.call<Cmd_Context3D_setCulling>([&](auto& c) { c.triangleFaceToCull = std::int32_t(random_() % 3); });
            break;
        }
        draw(newest);
    }

    void draw(std::uint64_t newest)
    {
        // The first draw of a body makes that body's buffer and texture, later draws reuse them.
        // An id stays in the set after its disposal, so it is not made a second time.
        if (!made_.count(newest)) {
            made_.insert(newest);
            vertexBuffer(newest);
            texture(newest);
        }
        // Program, texture and both vertex attributes are set anew for each draw, so no draw uses
        // a binding left from the one before. Blending, scissor, colour mask, culling, sampler
        // state and constants do carry over.
        const std::uint64_t program = 1 + random_() % 3;
        capture_.call<Cmd_Context3D_setProgram>([&](auto& c) { c.program = program; });
        // Program 1 has no sampler, so its draws leave slot 0 without a texture.
        capture_.call<Cmd_Context3D_setTextureAt>([&](auto& c) { c.sampler = 0, c.texture = program == 1 ? 0 : newest; });
        capture_.call<Cmd_Context3D_setVertexBufferAt>([&](auto& c) { c.index = 0, c.buffer = newest, c.format = kFloat4; });
        // The offset counts 32-bit values, not bytes: the second attribute starts after the four
        // floats of the position.
        capture_.call<Cmd_Context3D_setVertexBufferAt>([&](auto& c) {
            c.index = 1, c.buffer = newest, c.bufferOffset = 4, c.format = kFloat4;
        });
        // Stays within the 48 indices: the furthest start is 3 * 7 = 21, and 8 triangles take 24
        // more, which ends at 45.
        capture_.call<Cmd_Context3D_drawTriangles>([&](auto& c) {
            c.indexBufferId = 1, c.firstIndex = 3 * std::int32_t(random_() % 8), c.numTriangles = 1 + std::int32_t(random_() % 8);
        });
    }

    std::mt19937 random_;
    bool markFirst_;
    CaptureWriter capture_;
    // Starts with 1 because the constructor makes that buffer and texture itself.
    std::set<std::uint64_t> made_{1};
};

DumpOutcome replay(const std::vector<std::string>& arguments) { return runProgram(QUELT3D_REPLAY, arguments); }

TEST(StandbyReplay, FramesAfterTheExitReplayAsFromTheWholeCapture)
{
    constexpr int frames = 4;  // frame 1 holds what comes before the first frame marker
    for (const unsigned seed : {3u, 8u}) {
        const std::string capture = temporary("standby" + std::to_string(seed) + ".kvl");
        ASSERT_TRUE(SeededCapture(seed, frames).capture().save(capture));
        // Indexed by frame number, so entries 0 and 1 stay unused; frame 1 has no command to
        // replay.
        std::vector<std::string> whole(frames + 2);
        for (int g = 2; g <= frames + 1; ++g) {
            const std::string picture = temporary("whole" + std::to_string(g) + ".png");
            const DumpOutcome outcome = replay({"--frame", std::to_string(g), capture, picture});
            ASSERT_EQ(outcome.status, 0) << "seed " << seed << " frame " << g << ": " << outcome.err;
            whole[std::size_t(g)] = readText(picture);
        }
        // Each exit frame is paired with itself and every later frame, 4 + 3 + 2 + 1 = 10 replays
        // a seed. A later frame can fail where the exit frame passes, if it is the first to use
        // something the exit restored wrongly.
        for (int f = 2; f <= frames + 1; ++f)
            for (int g = f; g <= frames + 1; ++g) {
                const std::string picture = temporary("standby.png");
                const DumpOutcome outcome =
                    replay({"--standby-until", std::to_string(f), "--frame", std::to_string(g), capture, picture});
                ASSERT_EQ(outcome.status, 0) << "seed " << seed << " from " << f << " frame " << g << ": " << outcome.err;
                // Compares the bytes of the picture files, so one differing pixel is enough to
                // fail.
                EXPECT_EQ(readText(picture), whole[std::size_t(g)]) << "seed " << seed << " from " << f << " frame " << g;
            }
    }
}

// The lines of a --3d-commands listing without their command ids.
std::vector<std::string> listing(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(line.find('\t') + 1));
    return lines;
}

// Frame F starts at the frame entry 16 ms times F - 1 in (frame 1, which makes the resources, at time 0): the
// commands from there on end both listings, and the collapsed commands before them carry that time.
TEST(StandbyReplay, TelemetryDumpListsTheCollapsedCommandsAtTheEntryOfTheFrame)
{
    for (const bool markFirst : {false, true})
        for (const int f : {1, 2, 3, 4}) {
            SCOPED_TRACE(std::string(markFirst ? "marked before" : "marked after") + " the entry, frame " +
                         std::to_string(f));
            const std::string capture = temporary("standbydump.kvl");
            ASSERT_TRUE(SeededCapture(5, 4, {markFirst, true}).capture().save(capture));
            const std::vector<std::string> whole = listing(runProgram(TELEMETRY_DUMP, {"--3d-commands", capture}).out);
            const DumpOutcome collapsed =
                runProgram(TELEMETRY_DUMP, {"--3d-commands", "--standby-until", std::to_string(f), capture});
            ASSERT_EQ(collapsed.status, 0) << collapsed.err;
            const std::vector<std::string> lines = listing(collapsed.out);
            // The listing counts microseconds: frame 3 is entered at 32000.
            const long long entry = 16000LL * (f - 1);
            const auto live = std::find_if(whole.begin(), whole.end(), [&](const std::string& line) {
                return std::stoll(line) >= entry;
            });
            const std::size_t liveCount = std::size_t(whole.end() - live);
            // Must stop the test when it fails, since stepping back liveCount lines from the end
            // would otherwise leave the vector.
            ASSERT_GE(lines.size(), liveCount);
            EXPECT_EQ(std::vector<std::string>(lines.end() - std::ptrdiff_t(liveCount), lines.end()),
                std::vector<std::string>(live, whole.end()));
            const std::vector<std::string> atExit(lines.begin(), lines.end() - std::ptrdiff_t(liveCount));
            EXPECT_EQ(atExit.empty(), f == 1) << "frame 1 starts before every command";
            for (const std::string& line : atExit)
                EXPECT_EQ(std::stoll(line), entry) << line;
            // The collapsed commands end by setting all 128 vertex constants. SeededCapture writes
            // no such call, so this line can only come from the collapsing. An empty list, as for
            // frame 1, has no back().
            if (!atExit.empty())
                EXPECT_NE(atExit.back().find("Context3D.setProgramConstants(VERTEX, 0, 128)"), std::string::npos);
        }

    const std::string capture = temporary("standbydump.kvl");
    ASSERT_TRUE(SeededCapture(5, 3).capture().save(capture));
    // The capture ends at frame 4, so standby lasts to its end: that counts as success with
    // nothing listed, not as an error.
    const DumpOutcome never = runProgram(TELEMETRY_DUMP, {"--3d-commands", "--standby-until", "99", capture});
    EXPECT_EQ(never.status, 0);
    EXPECT_EQ(never.out, "");
}

// A call in frame 1 before the player's version: malformed while it is decoded in standby, plain from frame 1's
// entry on.
TEST(StandbyReplay, ACallInStandbyBeforeThePlayersVersionIsAMalformedStream)
{
    CaptureWriter writer;
    writer.call<Cmd_Context3D_configureBackBuffer>([](auto& c) { c.width = c.height = kSide; });
    // Frame 2 starts here, and the version comes only now, after the call in frame 1.
    writer.markedFrame().playerVersion(17);
    writer.call<Cmd_Context3D_clear>([](auto& c) { c.mask = 7; });
    writer.markedFrame();
    const std::string capture = temporary("versionless.kvl");
    ASSERT_TRUE(writer.save(capture));
    // With 1 nothing is decoded in standby and the dump succeeds; with 2 or 3 frame 1 is, and the
    // early call ends it with status 2.
    for (const auto& [f, status] : std::vector<std::pair<std::string, int>>{{"1", 0}, {"2", 2}, {"3", 2}})
        EXPECT_EQ(runProgram(TELEMETRY_DUMP, {"--3d-commands", "--standby-until", f, capture}).status, status) << f;
}

TEST(StandbyReplay, OptionsTheDriversRefuse)
{
    const std::string capture = temporary("standbyoptions.kvl");
    ASSERT_TRUE(SeededCapture(2, 1).capture().save(capture));
    // In turn: frame number 0, though frames count from 1; a frame that is no number; one argument
    // more than --frame takes in the tests above; and the capture's path where the frame number
    // belongs.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--standby-until", "0", capture, "5", "out.png"}, {"--frame", "x", capture, "out.png"},
             {"--frame", "2", capture, "5", "out.png"}, {"--standby-until", capture, "5", "out.png"}})
        EXPECT_EQ(replay(arguments).status, 2) << arguments[0] << " " << arguments[1];
    EXPECT_EQ(runProgram(TELEMETRY_DUMP, {"--standby-until", "2", capture}).status, 1) << "only with --3d-commands";
    // Status 3 sets well-formed arguments that name a frame without commands apart from the
    // refused ones above. The single body lies in frame 2, so frame 1 is empty and frame 9 is past
    // the end.
    const DumpOutcome empty = replay({"--frame", "1", capture, temporary("none.png")});
    EXPECT_EQ(empty.status, 3) << "frame 1 holds no command";
    EXPECT_EQ(replay({"--frame", "9", capture, temporary("none.png")}).status, 3);
}

}
