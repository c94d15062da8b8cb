// The collapser through a recording host: what each kind of call leaves in the flushed sequence, the memory
// it hands over, and its memory report.
#include "quelt3d/collapser/tests/support/RecordingHost.h"

#include "quelt3d/commands/Commands.h"
#include "quelt3d/commands/tests/support/ReplayCommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace quelt3d::collapser {
namespace {

using namespace commands;
using commands::testing::byteCount;
using commands::testing::payload;
using testing::RecordingHost;

// The commands that stand for the render state at the end of every flush.
constexpr std::size_t stateCommands = 37;

// A payload of `count` bytes that all hold `tag`.
std::vector<std::uint8_t> tagged(std::uint8_t tag, std::size_t count = 4) { return std::vector<std::uint8_t>(count, tag); }

// The first payload of a command, where it has one.
const std::uint8_t* payloadOf(const Command3D& command)
{
    // Each cast gives null when the command is of another type, so the chain falls through to the
    // one that fits. For a program this is the vertex program; its fragment program is not looked
    // at.
    if (const auto* c = dynamic_cast<const Cmd_Texture3D_upload*>(&command))
        return c->srcdata;
    if (const auto* c = dynamic_cast<const Cmd_CubeTexture3D_upload*>(&command))
        return c->srcdata;
    if (const auto* c = dynamic_cast<const Cmd_RectangleTexture3D_upload*>(&command))
        return c->srcdata;
    if (const auto* c = dynamic_cast<const Cmd_IndexBuffer3D_upload16*>(&command))
        return c->source;
    if (const auto* c = dynamic_cast<const Cmd_VertexBuffer3D_upload*>(&command))
        return c->src;
    if (const auto* c = dynamic_cast<const Cmd_VertexBuffer3D_uploadDouble*>(&command))
        return c->source;
    if (const auto* c = dynamic_cast<const Cmd_Program3D_upload*>(&command))
        return c->vertexProgram;
    // Commands without a payload end here, and so do kinds not listed above, such as program
    // constants.
    return nullptr;
}

// The short text; a payload adds its tag and the memory kind the host gave it.
std::string describe(const Command3D& command, const RecordingHost& host)
{
    std::ostringstream text;
    text << command;
    // The first byte stands for the whole payload because tagged fills it with one value, so a
    // payload must hold at least one byte. The cast prints the tag as a number: a texture upload
    // tagged 4 ends in "#4 k3".
    if (const std::uint8_t* bytes = payloadOf(command))
        text << " #" << int(bytes[0]) << " k" << host.kindOf(bytes);
    return text.str();
}

// Feeds commands made in place; each stays the test's, as the caller's commands stay the caller's.
class Feed {
public:
    explicit Feed(IThreeDCollapser& collapser) : collapser_(collapser) {}

    // The command is destroyed when this returns, so whatever the collapser needs later it must
    // have copied during addCommand. Returning the feed lets calls be chained.
    template <class C>
    Feed& add(const std::function<void(C&)>& fill = {})
    {
        C command;
        // Calling an empty function would throw, and the default argument is one.
        if (fill)
            fill(command);
        collapser_.addCommand(&command);
        return *this;
    }

    Feed& texture(std::uint64_t id) { return add<Cmd_Context3D_createTexture>([&](auto& c) { c.resultId = id, c.width = c.height = 4, c.format = 1; }); }
    Feed& textureUpload(std::uint64_t id, std::uint32_t level, std::uint8_t tag)
    {
        return add<Cmd_Texture3D_upload>([&](auto& c) {
            // The size halves with the level, 4 and then 2, but the payload stays four bytes at
            // every level, which keeps the expected byte totals small.
            c.textureId = id, c.miplevel = level, c.format = 1, c.srcw = c.srch = 4 >> level;
            c.srcdataAssign(payload(tagged(tag)), 4);
        });
    }
    Feed& vertexBuffer(std::uint64_t id, std::int32_t vertices)
    {
        // One 32-bit word per vertex makes four bytes, the stride that vertexUpload gives.
        return add<Cmd_Context3D_createVertexBuffer>([&](auto& c) { c.resultId = id, c.numVertices = vertices, c.data32PerVertex = 1; });
    }
    Feed& vertexUpload(std::uint64_t id, std::uint32_t first, std::uint32_t count, std::uint8_t tag)
    {
        // The tagged buffer is a temporary that lives until the end of its statement, long enough
        // for the assign call that reads it.
        return add<Cmd_VertexBuffer3D_upload>([&](auto& c) {
            c.contextId = id, c.startVertex = first, c.numVertices = count, c.bytesPerVertex = 4;
            c.srcAssign(payload(tagged(tag, std::size_t(count) * 4)), std::int32_t(count) * 4);
        });
    }

private:
    IThreeDCollapser& collapser_;
};

struct FlushCase {
    // Printed with a failure, as every case runs through the same loop.
    const char* what;
    std::function<void(Feed&)> feed;
    std::vector<std::string> collapsed;  // what precedes the render state
};

// Each case feeds a new collapser, flushes it and compares the text of what comes before the
// render state. In the expected text, k1 marks vertex data, k2 index data, k3 texture pixels and
// k4 program text.
TEST(ThreeDCollapser, KeepsWhatRebuildsTheResources)
{
    // In the first vertex case, [0, 99] loses [50, 99] to the second upload and the rest to the
    // third, so one upload remains. In the split case [0, 19] and [30, 99] are still needed, so
    // the first upload is kept whole and ahead of the second. The upload at 4294967295 ends at
    // 4294967296 in 64 bits and does not meet [0, 3]; in 32 bits its end would wrap to 0.
    const FlushCase cases[] = {
        {"only the latest upload of each mip level",
            [](Feed& f) { f.texture(1).textureUpload(1, 0, 1).textureUpload(1, 0, 2).textureUpload(1, 1, 3).textureUpload(1, 0, 4); },
            {"Context3D.createTexture(4, 4, 1, false, 0) ➤ 1", "Texture(1).upload(BGRA32, 1) #3 k3",
                "Texture(1).upload(BGRA32, 0) #4 k3"}},
        {"vertex uploads whose vertices were all replaced",
            [](Feed& f) { f.vertexBuffer(1, 150).vertexUpload(1, 0, 100, 1).vertexUpload(1, 50, 100, 2).vertexUpload(1, 0, 150, 3); },
            {"Context3D.createVertexBuffer(150, 1) ➤ 1", "VertexBuffer3D(1).upload(4, 0, 150) #3 k1"}},
        {"a vertex upload split by a later one inside it",
            [](Feed& f) { f.vertexBuffer(1, 100).vertexUpload(1, 0, 100, 1).vertexUpload(1, 20, 10, 2); },
            {"Context3D.createVertexBuffer(100, 1) ➤ 1", "VertexBuffer3D(1).upload(4, 0, 100) #1 k1",
                "VertexBuffer3D(1).upload(4, 20, 10) #2 k1"}},
        {"uploads past the last vertex",
            [](Feed& f) { f.vertexBuffer(1, 4).vertexUpload(1, 4294967295u, 2, 1).vertexUpload(1, 0, 4, 2); },
            {"Context3D.createVertexBuffer(4, 1) ➤ 1", "VertexBuffer3D(1).upload(4, 4294967295, 2) #1 k1",
                "VertexBuffer3D(1).upload(4, 0, 4) #2 k1"}},
        {"a disposed texture and vertex buffer",
            [](Feed& f) {
                // Disposal removes the creation and the uploads, and the dispose command itself is
                // not handed over either.
                f.texture(1).textureUpload(1, 0, 1).add<Cmd_Texture3D_dispose>([](auto& c) { c.textureId = 1; });
                f.vertexBuffer(2, 4).vertexUpload(2, 0, 4, 2).add<Cmd_VertexBuffer3D_dispose>([](auto& c) { c.vertexBufferId = 2; });
            },
            {}},
        {"a disposed cube texture, in arrival order",
            [](Feed& f) {
                // Unlike the 2D texture above, a cube texture keeps its creation, upload and
                // disposal in the sequence. The 64 bytes are 4 by 4 pixels of four bytes.
                f.add<Cmd_Context3D_createCubeTexture>([](auto& c) { c.resultId = 1, c.size = 4, c.format = 1; })
                    .add<Cmd_CubeTexture3D_upload>([](auto& c) {
                        c.textureId = 1, c.format = 1, c.srcw = c.srch = 4;
                        c.srcdataAssign(payload(tagged(5, 64)), 64);
                    })
                    .add<Cmd_CubeTexture3D_dispose>([](auto& c) { c.textureId = 1; });
            },
            {"Context3D.createCubeTexture(4, 1, false, 0) ➤ 1", "CubeTexture(1).upload(BGRA32, 0, 0) #5 k3",
                "CubeTexture(1).dispose()"}},
        {"full-upload markers",
            [](Feed& f) {
                // The markers must come out on either side of the upload, as they went in.
                f.texture(1).add<Cmd_Texture3D_beginFullUpload>([](auto& c) { c.textureId = 1; }).textureUpload(1, 0, 1);
                f.add<Cmd_Texture3D_endFullUpload>([](auto& c) { c.textureId = 1; });
            },
            {"Context3D.createTexture(4, 4, 1, false, 0) ➤ 1", "Texture(1).beginFullUpload()",
                "Texture(1).upload(BGRA32, 0) #1 k3", "Texture(1).endFullUpload()"}},
        {"rectangle textures after 2D textures, with their latest upload",
            [](Feed& f) {
                const auto upload = [](std::uint8_t tag) {
                    // Captures the tag by value, because the outer lambda's parameter is gone by
                    // the time the returned one runs.
                    return [tag](Cmd_RectangleTexture3D_upload& c) {
                        c.textureId = 1, c.srcw = c.srch = 1, c.srcdataAssign(payload(tagged(tag)), 4);
                    };
                };
                f.add<Cmd_Context3D_createRectangleTexture>([](auto& c) { c.resultId = 1, c.width = c.height = 1, c.format = 1; });
                // Texture 2 is made after rectangle texture 1 and still comes out before it. Of
                // the two uploads the one tagged 2 remains.
                f.add<Cmd_RectangleTexture3D_upload>(upload(1)).add<Cmd_RectangleTexture3D_upload>(upload(2)).texture(2);
                f.add<Cmd_Context3D_createRectangleTexture>([](auto& c) { c.resultId = 3, c.width = c.height = 1, c.format = 1; });
                // Rectangle texture 3 leaves no trace, creation and disposal included.
                f.add<Cmd_RectangleTexture3D_dispose>([](auto& c) { c.textureId = 3; });
            },
            {"Context3D.createTexture(4, 4, 1, false, 0) ➤ 2", "Context3D.createRectangleTexture(1, 1, 1, false) ➤ 1",
                "RectangleTexture(1).upload() #2 k3"}},
        {"kept calls first, then textures, then vertex buffers",
            [](Feed& f) {
                // The vertex buffer and the texture are fed first and must come out last, which
                // shows that the groups decide the order and not the arrival.
                f.vertexBuffer(1, 1).texture(1).add<Cmd_Context3D_createIndexBuffer>([](auto& c) { c.resultId = 1, c.numIndices = 3; });
                f.add<Cmd_IndexBuffer3D_upload16>([](auto& c) {
                    c.indexBufferId = 1, c.count = 2, c.sourceAssign(payload(tagged(6)), 4);
                });
                f.add<Cmd_Program3D_upload>([](auto& c) {
                    // The two programs have different tags, and the expected 7 is that of the
                    // vertex program.
                    c.vertexProgramAssign(payload(tagged(7)), 4), c.fragmentProgramAssign(payload(tagged(8)), 4);
                });
                // Neither adds a line to the expected list: a clear is handed over with the render
                // state, and a present is dropped.
                f.add<Cmd_Context3D_clear>().add<Cmd_Context3D_present>();
            },
            {"Context3D.createIndexBuffer(3) ➤ 1", "IndexBuffer3D(1).upload16(0, 2) #6 k2", "Program3D(0).upload(4, 4) #7 k4",
                "Context3D.createTexture(4, 4, 1, false, 0) ➤ 1", "Context3D.createVertexBuffer(1, 1) ➤ 1"}},
        {"uploads to resources it never saw made",
            [](Feed& f) { f.textureUpload(9, 0, 1).vertexUpload(9, 0, 1, 2).add<Cmd_Texture3D_dispose>([](auto& c) { c.textureId = 9; }); },
            {}},
    };
    for (const FlushCase& c : cases) {
        RecordingHost host;
        {
            // The fraction checks that a version need not be whole;
            // TakesThePlayerVersionAsAWholeNumber covers the rounding. The block ends the
            // collapser before the checks, so what the host received must outlive it.
            const std::unique_ptr<IThreeDCollapser> collapser = IThreeDCollapser::create(17.9, host);
            Feed feed(*collapser);
            c.feed(feed);
            collapser->flush();
        }
        // Stops here when the render state is incomplete, since the split below assumes its
        // commands are at the end.
        ASSERT_GE(host.received.size(), stateCommands) << c.what;
        std::vector<std::string> collapsed;
        // Adding on the left avoids a subtraction on unsigned sizes, which would wrap if the
        // sequence were shorter than the render state.
        for (std::size_t i = 0; i + stateCommands < host.received.size(); ++i)
            collapsed.push_back(describe(*host.received[i], host));
        EXPECT_EQ(collapsed, c.collapsed) << c.what;
        // The commands themselves lie in memory of kind 0; the other kinds are for payloads.
        for (const Command3D* command : host.received)
            EXPECT_EQ(host.kindOf(command), 0) << c.what << ": " << *command;
    }
}

// Heap copies own their payloads: a test command's buffer goes with it, the kept copy lives on.
TEST(ThreeDCollapser, KeepsItsOwnCopiesOfWhatItWasGiven)
{
    RecordingHost host;
    const std::unique_ptr<IThreeDCollapser> collapser = IThreeDCollapser::create(17, host);
    {
        // Both commands are destroyed at the end of this block, before the flush, so the flush can
        // only work from the collapser's copies.
        Cmd_Context3D_createTexture create;
        create.resultId = 1, create.width = create.height = 1, create.format = 1;
        collapser->addCommand(&create);
        Cmd_Texture3D_upload upload;
        upload.textureId = 1, upload.format = 1, upload.srcw = upload.srch = 1;
        upload.srcdataAssign(payload(tagged(9)), 4);
        collapser->addCommand(&upload);
    }
    collapser->flush();
    // The creation and the upload precede the render state. An ASSERT, because index 1 is read
    // next.
    ASSERT_EQ(host.received.size(), 2 + stateCommands);
    EXPECT_EQ(describe(*host.received[1], host), "Texture(1).upload(BGRA32, 0) #9 k3");
}

TEST(ThreeDCollapser, NothingReceivedFlushesNothing)
{
    RecordingHost host;
    // Even the render state is left out when no command arrived, and nothing is allocated from the
    // host. The temporary collapser lives until the end of this statement.
    IThreeDCollapser::create(17, host)->flush();
    EXPECT_TRUE(host.received.empty());
    EXPECT_EQ(host.allocatedBytes, 0u);
}

// The render state in the order it is handed over, as the stage holds it when the collapser flushes.
TEST(ThreeDCollapser, HandsOverTheRenderStateLast)
{
    RecordingHost host;
    {
        const std::unique_ptr<IThreeDCollapser> collapser = IThreeDCollapser::create(17, host);
        // The calls arrive in another order than the one expected below, which shows that the
        // flush sets the order. Buffer 5 is created first so that the stream can name it; its
        // creation comes out before the render state and is not among the commands compared.
        Feed(*collapser)
            .add<Cmd_Context3D_configureBackBuffer>([](auto& c) { c.width = 64, c.height = 32, c.enableDepthAndStencil = true; })
            .add<Cmd_Context3D_clear>([](auto& c) { c.red = 0.5f, c.stencil = 3, c.mask = 7; })
            .add<Cmd_Context3D_setScissorRectangle>([](auto& c) { c.x = 1, c.y = 2, c.w = 3, c.h = 4; })
            .add<Cmd_Context3D_createVertexBuffer>([](auto& c) { c.resultId = 5, c.numVertices = 3, c.data32PerVertex = 4; })
            .add<Cmd_Context3D_setVertexBufferAt>([](auto& c) { c.index = 2, c.buffer = 5, c.bufferOffset = 1, c.format = 32; })
            .add<Cmd_Context3D_setSamplerStateAt>([](auto& c) { c.sampler = 6, c.wrap = 1, c.filter = 1, c.mipfilter = 2; })
            .add<Cmd_Context3D_setBlendFactors>([](auto& c) { c.sourceFactor = 3, c.destFactor = 4; })
            .add<Cmd_Context3D_setDepthTest>([](auto& c) { c.depthMask = false, c.passCompareMode = 5; })
            .add<Cmd_Context3D_setColorMask>([](auto& c) { c.red = true, c.alpha = true; })
            .add<Cmd_Context3D_setCulling>([](auto& c) { c.triangleFaceToCull = 2; })
            .add<Cmd_Context3D_setStencilReferenceValue>([](auto& c) { c.referenceValue = 7, c.readMask = 15, c.writeMask = 3; })
            .add<Cmd_Context3D_setStencilActions>([](auto& c) { c.triangleFace = 1, c.compareMode = 4, c.actionOnBothPass = 2; })
            .add<Cmd_Context3D_setProgramConstants>([](auto& c) {
                // Register 27 is the last of the 28 fragment registers, so its values must turn up
                // at the very end of the fragment payload.
                c.programType = 1, c.firstRegister = 27, c.numRegisters = 1;
                c.dataAssign(payload(std::vector<float>{1, 2, 3, 4}), 16);
            });
        collapser->flush();
    }
    std::vector<std::string> state;
    // Starts 37 commands from the end, the first of the render state.
    for (std::size_t i = host.received.size() - stateCommands; i < host.received.size(); ++i)
        state.push_back(describe(*host.received[i], host));
    // The list adds up to the 37 of stateCommands: 3 here, 8 textures, 8 streams, the program, 8
    // samplers and 9 more. A command added to the flush changes that constant and the positions
    // counted from the end.
    std::vector<std::string> expected{"Context3D.configureBackBuffer(64, 32, 0, true)",
        "Context3D.clear(0.5, 0, 0, 0, 0, 3, ALL)", "Context3D.setScissorRectangle(1, 2, 3, 4)"};
    for (int i = 0; i < 8; ++i)
        expected.push_back("Context3D.setTextureAt(" + std::to_string(i) + ", 0)");
    // Streams that were never set are written out too, as disabled, so a replay does not depend on
    // what the context held before.
    for (int i = 0; i < 8; ++i)
        expected.push_back(i == 2 ? "Context3D.setVertexBufferAt(2, 5, 1, FLOAT_2)"
                                  : "Context3D.setVertexBufferAt(" + std::to_string(i) + ", 0, 0, DISABLED)");
    expected.push_back("Context3D.setProgram(0)");
    for (int i = 0; i < 8; ++i)
        expected.push_back("Context3D.setSamplerStateAt(" + std::to_string(i)
            + (i == 6 ? ", repeat, linear, miplinear)" : ", clamp, nearest, mipnone)"));
    // Both faces are written although only one was set: the front has the EQUAL and
    // INCREMENT_SATURATE it was given, and the back its defaults. Fields the test left alone come
    // out as false or KEEP.
    expected.insert(expected.end(), {"Context3D.setBlendFactors(3, 4)", "Context3D.setDepthTest(false, GREATEREQUAL)",
        "Context3D.setColorMask(true, false, false, true)", "Context3D.setCulling(BACK)",
        "Context3D.setStencilReferenceValue(7, 15, 3)", "Context3D.setStencilActions(BACK, ALWAYS, KEEP, KEEP, KEEP)",
        "Context3D.setStencilActions(FRONT, EQUAL, INCREMENT_SATURATE, KEEP, KEEP)",
        "Context3D.setProgramConstants(FRAGMENT, 0, 28)", "Context3D.setProgramConstants(VERTEX, 0, 128)"});
    EXPECT_EQ(state, expected);
    // The fragment constants come second to last, ahead of the vertex constants. A cast to a
    // reference throws if another command stands there.
    const auto& fragment = dynamic_cast<const Cmd_Context3D_setProgramConstants&>(*host.received[host.received.size() - 2]);
    // 28 registers of 16 bytes; the vertex constants checked at the end are 128 registers, 2048
    // bytes. The payload must have its full size before offset 27 * 16 = 432 is read.
    ASSERT_EQ(fragment.dataSize, 448);
    EXPECT_EQ(host.kindOf(fragment.data), 0);
    float last[4];
    // Copied out because the payload is a byte array, which need not be aligned for floats.
    std::memcpy(last, fragment.data + 27 * 16, sizeof last);
    EXPECT_EQ(std::vector<float>(last, last + 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(dynamic_cast<const Cmd_Context3D_setProgramConstants&>(*host.received.back()).dataSize, 2048);
}

// The player version chooses the context's checks: from 19 the stencil reference keeps the bits its read mask
// drops. Versions are truncated toward zero, NaN is 0, and what an int cannot hold saturates.
TEST(ThreeDCollapser, TakesThePlayerVersionAsAWholeNumber)
{
    // The reference 31 has five bits set and the read mask 15 keeps four, so 15 means the mask was
    // applied and 31 that it was not. 18.9 becomes 18 and stays below the change; -0.5 becomes 0.
    const std::pair<double, std::uint32_t> cases[] = {{18.9, 15}, {19.0, 31}, {std::nan(""), 15}, {-0.5, 15},
        {1e300, 31}, {-1e300, 15}, {std::numeric_limits<double>::infinity(), 31}};
    for (const auto& [version, reference] : cases) {
        RecordingHost host;
        const std::unique_ptr<IThreeDCollapser> collapser = IThreeDCollapser::create(version, host);
        Feed(*collapser).add<Cmd_Context3D_setStencilReferenceValue>([](auto& c) {
            c.referenceValue = 31, c.readMask = 15, c.writeMask = 255;
        });
        collapser->flush();
        // Fifth from the end: the two stencil actions and the two constant uploads follow it.
        const auto* stencil = dynamic_cast<const Cmd_Context3D_setStencilReferenceValue*>(
            host.received[host.received.size() - 5]);
        // The pointer is read on the next line, so the case must stop here if another command was
        // found.
        ASSERT_NE(stencil, nullptr) << version;
        EXPECT_EQ(stencil->referenceValue, reference) << version;
    }
}

TEST(ThreeDCollapser, ReportsTheMemoryOfItsCopies)
{
    RecordingHost host;
    const std::unique_ptr<IThreeDCollapser> collapser = IThreeDCollapser::create(17, host);
    // Two texture payloads of 4 bytes make 8, and 8 vertices of 4 bytes make 32. The command
    // counts include the creations: one plus two uploads for the texture, one plus one for the
    // vertex buffer. The resource counts expected below, 3 and 2, are one more than the ids 2 and
    // 1 used here.
    Feed(*collapser).texture(2).textureUpload(2, 0, 1).textureUpload(2, 1, 2).vertexBuffer(1, 8).vertexUpload(1, 0, 8, 3);
    std::ostringstream text;
    EXPECT_EQ(collapser->reportMemory(&text), 8u + 32u);
    EXPECT_EQ(text.str(),
        "----- ThreeD Collapser -----\n"
        "3 textures, 3 commands, 8 bytes.\n"
        "2 vertex buffers, 2 commands, 32 bytes.\n"
        "Replay context: 0 bytes.\n"
        "Total: 40 bytes.\n");
    // A null stream skips the text and still returns the total, and the earlier report has not
    // changed it.
    EXPECT_EQ(collapser->reportMemory(nullptr), 40u);
}

}
}
