// Recorded 3D call objects decoded into commands: member rules, renumbering and payloads.
#include "quelt3d/commands/Commands.h"
#include "telemetry/decoding/tests/support/DecodedRun.h"
#include "telemetry/decoding/tests/support/TelemetryFixtureStreams.h"
#include "telemetry/threed/CommandArena.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace telemetry {
namespace {

using namespace quelt3d::commands;
using testing::DecodedRun;
using testing::NoltStreamEncoder;

// Writes only the value head, the object's class name and its member names. The caller must chain
// one value per member onto the returned encoder, in the order of `members`: {"red", "green"}
// needs two values, red's first.
NoltStreamEncoder& call(NoltStreamEncoder& enc, const std::string& name, const std::vector<std::string>& members)
{
    return testing::valueHead(enc, ".3d.call").object(name, members);
}

// Throws instead of asserting because gtest's fatal assertions need a function returning void. A
// null command fails the cast as well and throws, so a caller never gets a reference to nothing.
template <class Command>
const Command& as(const Command3D* command)
{
    const auto* typed = dynamic_cast<const Command*>(command);
    if (!typed)
        throw std::runtime_error("command of another class");
    return *typed;
}

// Counts upward from `first` and wraps at 256, so bytes(16) ends in 16, bytes(3, 50) is 50, 51,
// 52, and a large block repeats its pattern.
std::vector<uint8_t> bytes(size_t count, uint8_t first = 1)
{
    std::vector<uint8_t> data(count);
    for (size_t i = 0; i < count; ++i)
        data[i] = uint8_t(first + i);
    return data;
}

// One entry of the table below. An empty `what` marks a case that continues the one above it.
struct TargetCase {
    const char* what;
    // Runs for every case before any `check` does, on one shared encoder. The calls written by all
    // cases together must number exactly as many as the cases, or the later checks look at the
    // wrong command.
    std::function<void(NoltStreamEncoder&)> write;
    std::function<void(const Command3D*)> check;
};

// Each case writes one call; the stream of all of them goes through the decoder once and each case
// checks the command at its own index.
TEST(ThreeDCommandTargets, MembersBecomeCommandFieldsByTheirRules)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The order of the cases matters. Object ids are renumbered in the order the stream brings
    // them, so the expected numbers 1 and 2 depend on which cases create or name textures and
    // programs earlier. A new case that names such an object shifts the numbers after it.
    const std::vector<TargetCase> cases = {
        {"present and drawToBitmapData take no context id",
            [](auto& enc) { call(enc, "Context3D_present", {"contextId"}).integer(9); },
            [](auto* c) { EXPECT_EQ(as<Cmd_Context3D_present>(c).contextId, 0u); }},
        {"", [](auto& enc) { call(enc, "Context3D_drawToBitmapData", {"contextId"}).number(9); },
            [](auto* c) { EXPECT_EQ(as<Cmd_Context3D_drawToBitmapData>(c).contextId, 0u); }},
        {"sampler state ignores its context id; sampler keeps all 32 bits",
            [](auto& enc) {
                // The sampler goes out as a double because an encoded integer has only 29 bits.
                // The context id 9 is dropped, and the mip filter 2.7 is cut to 2.
                call(enc, "Context3D_setSamplerStateAt", {"contextId", "sampler", "wrapi", "filteri", "mipfilteri"})
                    .integer(9).number(4294967295.0).integer(1).integer(1).number(2.7);
            },
            [](auto* c) {
                const auto& s = as<Cmd_Context3D_setSamplerStateAt>(c);
                EXPECT_EQ(s.contextId, 0u);
                EXPECT_EQ(s.sampler, 4294967295u);
                EXPECT_EQ(s.wrap, 1);
                EXPECT_EQ(s.mipfilter, 2);
            }},
        {"colours only from doubles; mask from a double keeps 32 bits",
            [](auto& enc) {
                // Red is written as integer 1 and stays 0.0, since a colour is taken only from a
                // double; green arrives as one and becomes 0.5. Stencil -3.9 is cut toward zero to
                // -3.
                call(enc, "Context3D_clear", {"contextId", "red", "green", "stencil", "mask"})
                    .integer(7).integer(1).number(0.5).number(-3.9).number(4294967295.0);
            },
            [](auto* c) {
                const auto& s = as<Cmd_Context3D_clear>(c);
                EXPECT_EQ(s.contextId, 7u);
                EXPECT_EQ(s.red, 0.0f);
                EXPECT_EQ(s.green, 0.5f);
                EXPECT_EQ(s.stencil, -3);
                EXPECT_EQ(s.mask, 4294967295u);
            }},
        {"an integer mask keeps its low 29 bits; NaN and 1e300 as integers",
            [nan](auto& enc) {
                // The integer -1 is 29 set bits in the stream and reaches the mask without sign
                // extension, as 0x1fffffff. The same mask written as a double in the case above
                // can fill all 32 bits.
                call(enc, "Context3D_clear", {"mask", "stencil", "depth"}).integer(-1).number(nan).number(1e300);
            },
            [](auto* c) {
                const auto& s = as<Cmd_Context3D_clear>(c);
                EXPECT_EQ(s.mask, 0x1fffffffu);
                EXPECT_EQ(s.stencil, 0);
                // Depth is a float, whose range ends near 3.4e38, so 1e300 turns into infinity.
                EXPECT_TRUE(std::isinf(s.depth));
            }},
        {"reference value 300 is 44, from an integer or a double",
            [](auto& enc) {
                // The read mask is -1 as a double and so fills all 32 bits, unlike the integer -1
                // given to the clear mask above.
                call(enc, "Context3D_setStencilReferenceValue", {"referenceValue", "readMask", "writeMask"})
                    .integer(300).number(-1).integer(255);
            },
            [](auto* c) {
                const auto& s = as<Cmd_Context3D_setStencilReferenceValue>(c);
                // The value keeps its low 8 bits: 300 - 256 = 44. The next case sends 300.9, which
                // is first cut to 300 and then gives the same 44.
                EXPECT_EQ(s.referenceValue, 44u);
                EXPECT_EQ(s.readMask, 4294967295u);
                EXPECT_EQ(s.writeMask, 255u);
            }},
        {"", [](auto& enc) { call(enc, "Context3D_setStencilReferenceValue", {"referenceValue"}).number(300.9); },
            [](auto* c) { EXPECT_EQ(as<Cmd_Context3D_setStencilReferenceValue>(c).referenceValue, 44u); }},
        {"the first texture and the first program are number 1",
            [](auto& enc) {
                call(enc, "Context3D_createTexture",
                    {"contextId", "resultId", "width", "height", "format", "optimizeForRenderToTexture"})
                    .integer(1).integer(5000).integer(256).number(128.0).integer(1).boolean(true);
            },
            [](auto* c) {
                const auto& s = as<Cmd_Context3D_createTexture>(c);
                // The recorded id 5000 is the first texture id in the stream and becomes 1. The
                // upload and setTextureAt cases further down name 5000 again and expect this
                // number.
                EXPECT_EQ(s.resultId, 1u);
                EXPECT_EQ(s.height, 128);
                EXPECT_TRUE(s.optimizeForRenderToTexture);
                // The call has no such member, so the field holds its default.
                EXPECT_EQ(s.streamingLevels, 0u);
            }},
        {"", [](auto& enc) { call(enc, "Context3D_createProgram", {"resultId"}).number(1e12); },
            [](auto* c) { EXPECT_EQ(as<Cmd_Context3D_createProgram>(c).resultId, 1u); }},
        {"a cube texture shares the texture numbering",
            [](auto& enc) { call(enc, "Context3D_createCubeTexture", {"resultId", "size"}).integer(6000).integer(64); },
            [](auto* c) { EXPECT_EQ(as<Cmd_Context3D_createCubeTexture>(c).resultId, 2u); }},
        {"an upload of the first texture, with a payload and omitted members at their defaults",
            [](auto& enc) {
                // The id is a double here but was an integer when the texture was created; both
                // forms of 5000 must lead to the same number.
                call(enc, "Texture3D_upload", {"textureId", "srcdata", "srcformat", "miplevel"})
                    .number(5000).byteArray(bytes(16)).integer(6).integer(2);
            },
            [](auto* c) {
                const auto& s = as<Cmd_Texture3D_upload>(c);
                EXPECT_EQ(s.textureId, 1u);
                EXPECT_EQ(s.format, 6);
                EXPECT_EQ(s.srccompressedformat, -1);
                EXPECT_EQ(s.miplevel, 2u);
                // Fatal, so that a shorter payload ends this check before index 15 is read.
                ASSERT_EQ(s.getDataSize(), 16);
                EXPECT_EQ(s.srcdata[15], 16);
            }},
        {"setTextureAt names the same texture",
            [](auto& enc) { call(enc, "Context3D_setTextureAt", {"sampler", "textureId"}).integer(-1).integer(5000); },
            [](auto* c) {
                const auto& s = as<Cmd_Context3D_setTextureAt>(c);
                EXPECT_EQ(s.texture, 1u);
                // This field gets the integer -1 with its sign, where the clear mask got
                // 0x1fffffff from the same encoded value.
                EXPECT_EQ(s.sampler, -1);
            }},
        {"id 0 is no object; the render target's output index defaults to 0",
            [](auto& enc) { call(enc, "Context3D_setRenderToTexture", {"textureId", "antiAlias"}).integer(0).integer(4); },
            [](auto* c) {
                const auto& s = as<Cmd_Context3D_setRenderToTexture>(c);
                EXPECT_EQ(s.texture, 0u);
                EXPECT_EQ(s.antiAlias, 4u);
                EXPECT_EQ(s.colorOutputIndex, 0u);
            }},
        {"renamed members; unknown members and wrong kinds are ignored",
            [](auto& enc) {
                // This call knows the spelling "antialias", so 4 is kept and the 8 under
                // "antiAlias" is ignored, though setRenderToTexture above takes "antiAlias". The
                // values of ignored members still have to be read past, or the calls after this
                // one would be decoded from the wrong place.
                call(enc, "Context3D_configureBackBuffer",
                    {"antialias", "antiAlias", "depthstencil", "width", "height", "bogus"})
                    .integer(4).integer(8).boolean(true).string("800").boolean(true).integer(3);
            },
            [](auto* c) {
                const auto& s = as<Cmd_Context3D_configureBackBuffer>(c);
                EXPECT_EQ(s.antiAlias, 4);
                EXPECT_TRUE(s.enableDepthAndStencil);
                // The string "800" is not parsed as a number, and the boolean height is not turned
                // into 1; both fields stay 0.
                EXPECT_EQ(s.width, 0);
                EXPECT_EQ(s.height, 0);
            }},
        {"an empty byte array and a repeated one, the last kept",
            [](auto& enc) {
                call(enc, "Program3D_upload", {"programId", "vertexProgram", "fragmentProgram", "vertexProgram"})
                    .integer(77).byteArray({}).byteArray(bytes(3)).byteArray(bytes(5, 10));
            },
            [](auto* c) {
                const auto& s = as<Cmd_Program3D_upload>(c);
                // Programs are numbered apart from textures: 1e12 was the first program, so 77 is
                // the second.
                EXPECT_EQ(s.programId, 2u);
                EXPECT_EQ(s.vertexProgramLength, 5);
                EXPECT_EQ(s.vertexProgram[0], 10);
                EXPECT_EQ(s.fragmentProgramLength, 3);
                // The size covers both programs, 5 + 3, and nothing of the empty array that was
                // replaced.
                EXPECT_EQ(s.getDataSize(), 8);
            }},
        {"a later upload data that is a reference to an earlier array replaces the one before it",
            [](auto& enc) {
                // Numbered in the message: the value 0, the call 1, its arrays 2 and 3.
                call(enc, "Texture3D_upload", {"srcdata", "srcformat", "srcdata", "srcdata"})
                    .byteArray(bytes(12)).integer(2).byteArray(bytes(3, 50)).marker(NoltMarker::byteArray).u29(2 << 1);
            },
            [](auto* c) {
                const auto& s = as<Cmd_Texture3D_upload>(c);
                // The values are 12 bytes, then 3 bytes, then a reference to array 2, which is the
                // 12-byte one. The result is therefore 12 bytes starting at 1 again, not the 3
                // bytes starting at 50.
                ASSERT_EQ(s.getDataSize(), 12);
                EXPECT_EQ(s.srcdata[0], 1);
                EXPECT_EQ(s.format, 2);
            }},
        {"a vertex buffer upload keeps its buffer's number as its context id",
            [](auto& enc) {
                call(enc, "VertexBuffer3D_upload", {"vertexBufferId", "src", "numVertices"})
                    .integer(31).byteArray({}).integer(-1);
            },
            [](auto* c) {
                const auto& s = as<Cmd_VertexBuffer3D_upload>(c);
                // Vertex buffers have a numbering of their own as well: 31 is the first, although
                // two textures and two programs came earlier.
                EXPECT_EQ(s.contextId, 1u);
                EXPECT_EQ(s.numVertices, 0x1fffffffu);
            }},
        {"ids of 2^63 and above, and beyond 64 bits",
            [](auto& enc) {
                // This double is 2^63 + 2048, the next one above 2^63, so a conversion through a
                // signed 64-bit integer could not hold it.
                call(enc, "Context3D_dispose", {"contextId"}).number(9223372036854777856.0);
                // This second call is the command of the next case, which writes nothing itself.
                // 1e30 does not fit into 64 bits and ends as the largest id.
                call(enc, "Context3D_dispose", {"contextId"}).number(1e30);
            },
            [](auto* c) { EXPECT_EQ(as<Cmd_Context3D_dispose>(c).contextId, 9223372036854777856u); }},
        {"", [](auto&) {}, [](auto* c) { EXPECT_EQ(as<Cmd_Context3D_dispose>(c).contextId, UINT64_MAX); }},
        {"doubles into integers: toward zero, beyond 32 bits the smallest",
            [](auto& enc) {
                // 3.9 and -3.9 lose their fractions. 1e10 and minus infinity do not fit into 32
                // bits, and both become INT32_MIN, the positive one too.
                call(enc, "Context3D_setScissorRectangle", {"x", "y", "w", "h"})
                    .number(3.9).number(-3.9).number(1e10).number(-std::numeric_limits<double>::infinity());
            },
            [](auto* c) {
                const auto& s = as<Cmd_Context3D_setScissorRectangle>(c);
                EXPECT_EQ(s.x, 3);
                EXPECT_EQ(s.y, -3);
                EXPECT_EQ(s.w, INT32_MIN);
                EXPECT_EQ(s.h, INT32_MIN);
            }},
    };

    NoltStreamEncoder enc;
    enc.versionObject(3);
    // Sets the time that each command is expected to carry below.
    testing::timeMetric(enc, ".enter", 25);
    for (const TargetCase& each : cases)
        each.write(enc);
    DecodedRun run;
    run.feed(enc.bytes());
    // Index 0 is taken before the first call, so case i has its command at i + 1. Fatal, because
    // the loop would otherwise index past the end.
    ASSERT_EQ(run.database.threeDCommands.size(), cases.size() + 1);
    for (uint32_t i = 0; i < cases.size(); ++i) {
        // The index is part of the trace because several cases have an empty description.
        SCOPED_TRACE(std::string("case ") + std::to_string(i) + ": " + cases[i].what);
        const Command3D* command = run.database.threeDCommands.at(i + 1);
        EXPECT_EQ(command->commandId, i + 1);
        EXPECT_EQ(command->time, 25);
        cases[i].check(command);
    }
}

// An upload whose call object carries its data twice, the member's name first written out, then a reference to
// it: the later data is the upload's, each in a stream of its own, whole or cut inside either array.
TEST(ThreeDCommandTargets, AnUploadsLaterDataReplacesTheEarlier)
{
    // Both orders are needed: a shorter array after a longer one shows a stale size, a longer one
    // after a shorter one shows a payload that was not enlarged.
    for (const auto& [first, second] : {std::pair(bytes(12), bytes(3, 50)), std::pair(bytes(3, 50), bytes(12))}) {
        NoltStreamEncoder enc;
        enc.versionObject(3);
        testing::timeMetric(enc, ".enter", 25);
        call(enc, "Texture3D_upload", {"srcdata", "srcdata"}).byteArray(first).byteArray(second);
        const size_t size = enc.size();
        // Offsets count back from the end, where the second array's data lies. Two bytes back is
        // inside it in both orders; eight back is inside it when it has 12 bytes, and before its
        // data when it has 3.
        for (const std::vector<size_t>& cuts : std::vector<std::vector<size_t>>{{}, {size - 8}, {size - 2}}) {
            SCOPED_TRACE("first " + std::to_string(first.size()) + " bytes, cut " +
                         (cuts.empty() ? std::string("nowhere") : std::to_string(cuts[0])));
            DecodedRun run;
            run.feed(enc.bytes(), cuts);
            ASSERT_EQ(run.database.threeDCommands.size(), 2u);
            const auto& upload = as<Cmd_Texture3D_upload>(run.database.threeDCommands.at(1));
            // Checked before the comparison below, which reads as many bytes as `second` has.
            ASSERT_EQ(upload.getDataSize(), int32_t(second.size()));
            EXPECT_EQ(std::vector<uint8_t>(upload.srcdata, upload.srcdata + second.size()), second);
        }
    }
}

// Every call carrying data, with payloads from empty to one that gets a block of its own; closing
// the run releases them with the arena, each byte once.
TEST(ThreeDCommandTargets, AClosedRunReleasesEveryPayloadWithItsArena)
{
    NoltStreamEncoder enc;
    enc.versionObject(3);
    const std::vector<uint8_t> large = bytes(600 * 1024);
    call(enc, "Context3D_setProgramConstants", {"data", "numRegisters"}).byteArray(bytes(32)).integer(2);
    call(enc, "Context3D_setProgramConstantsDouble", {"data"}).byteArray(bytes(64));
    call(enc, "CubeTexture3D_upload", {"srcdata"}).byteArray(large);
    call(enc, "IndexBuffer3D_upload16", {"source"}).byteArray(bytes(6));
    call(enc, "IndexBuffer3D_upload32", {"source"}).byteArray({});
    call(enc, "Program3D_upload", {"vertexProgram", "fragmentProgram"}).byteArray(bytes(7)).byteArray(bytes(9));
    call(enc, "RectangleTexture3D_upload", {"srcdata"}).byteArray(bytes(100));
    call(enc, "Texture3D_upload", {"srcdata"}).byteArray(bytes(4096));
    call(enc, "VertexBuffer3D_upload", {"src"}).byteArray(bytes(48));
    call(enc, "VertexBuffer3D_uploadDouble", {"source"}).byteArray(bytes(96));
    // Held by pointer so that the test can destroy the run itself at a chosen point.
    auto run = std::make_unique<DecodedRun>();
    run->feed(enc.bytes());
    std::vector<int32_t> sizes;
    // Starts at 1 because entry 0 belongs to no call.
    for (uint32_t i = 1; i < run->database.threeDCommands.size(); ++i)
        sizes.push_back(run->database.threeDCommands.at(i)->getDataSize());
    // In the order of the calls above; 16 is the two programs' 7 + 9 bytes, and 0 the empty index
    // buffer.
    EXPECT_EQ(sizes, (std::vector<int32_t>{32, 64, 600 * 1024, 6, 0, 16, 100, 4096, 48, 96}));
    // At least one ordinary chunk for the small payloads, plus the large payload outside it.
    EXPECT_GE(run->database.commandArena.reserved(), CommandArena::chunkSize + large.size());
    // Nothing is asserted afterwards: a payload released twice would show as a crash or in a
    // memory checker's report.
    run.reset();
}

// Skipped 3D objects reach no target and make no command.
TEST(ThreeDCommandTargets, SkippedObjectsMakeNoCommand)
{
    NoltStreamEncoder enc;
    enc.versionObject(3);
    call(enc, "Context3D_clear", {"red"}).number(1);
    DecodedRun run;
    // Has to be set before the feed, which does the decoding.
    run.decoder.dispatcher().setSkipThreeDObjects(true);
    run.feed(enc.bytes());
    EXPECT_EQ(run.database.threeDCommands.size(), 1u);
    // A skipped call must not even make the arena reserve its first chunk.
    EXPECT_EQ(run.database.commandArena.reserved(), 0u);
}

}
}
