// Command arena: chunk and large-block accounting, alignment, reset, commands made in it, and a collapser host on it.
#include "telemetry/threed/CommandArena.h"

#include "quelt3d/commands/Commands.h"
#include "telemetry/threed/ArenaCommands.h"
#include "telemetry/threed/tests/support/FakeThreeDCollapser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <type_traits>
#include <vector>

namespace {

using telemetry::CommandArena;
constexpr std::uint64_t chunk = CommandArena::chunkSize;

// A command class placed in the arena: its type, its defaults, and the arena's memory right after the last request.
template <class Command>
void expectCreatedInArena(CommandArena& arena, const char* call)
{
    SCOPED_TRACE(call);
    using namespace quelt3d::commands;
    // Where the next request should begin: the fill rounded up to the alignment, so a fill of 3
    // gives 8. This holds only while the open chunk has room for the command.
    const std::uint64_t start = (arena.fill() + CommandArena::alignment - 1) & ~(CommandArena::alignment - 1);
    Command* command = telemetry::createInArena<Command>(arena);
    EXPECT_EQ(command->getType(), Command::type);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(command) % alignof(Command), 0u);
    EXPECT_EQ(arena.fill(), start + sizeof(Command));
    EXPECT_EQ(command->commandId, 0u);
    if constexpr (std::is_base_of_v<Cmd_Context3D, Command>) {
        EXPECT_EQ(command->contextId, 0u);
    }
    if constexpr (std::is_same_v<Command, Cmd_Texture3D_upload> || std::is_same_v<Command, Cmd_CubeTexture3D_upload>) {
        // A default other than zero, which shows that the constructor ran and the memory was not
        // merely cleared.
        EXPECT_EQ(command->srccompressedformat, -1);
    }
}

TEST(CommandArena, EveryCommandClassIsMadeInTheArenaWithItsDefaults)
{
    CommandArena arena;
    // Opens the chunk and leaves the fill at an odd 3. Without it the fill would equal the chunk
    // size, and the start worked out for the first command would lie past the end.
    arena.allocate(3);
    std::size_t classes = 0;
#define EXPECT_CREATED(Call, Base, Word, Id, Method) \
    expectCreatedInArena<quelt3d::commands::Cmd_##Call>(arena, #Call), ++classes;
    QUELT3D_COMMANDS(EXPECT_CREATED)
#undef EXPECT_CREATED
    EXPECT_EQ(classes, 45u);
    // Still one chunk, as the fill checks made for each class require.
    EXPECT_EQ(arena.reserved(), chunk);
}

TEST(CommandArena, FreshArenaHoldsNothingAndTheFirstRequestOpensAChunk)
{
    CommandArena arena;
    EXPECT_EQ(arena.reserved(), 0u);
    // An empty arena reports a full chunk, so even the smallest request finds no room and opens
    // one.
    EXPECT_EQ(arena.fill(), chunk);
    arena.allocate(1);
    EXPECT_EQ(arena.reserved(), chunk);
    EXPECT_EQ(arena.wasted(), 0u);
}

TEST(CommandArena, RequestsFillAChunkToTheLastByteBeforeOpeningTheNext)
{
    CommandArena arena;
    // 524280 is the largest multiple of 8 still served from a chunk. Sixteen of them take 8388480
    // bytes of 8388608 and leave 128.
    for (int i = 0; i < 16; ++i)
        arena.allocate(524280);
    EXPECT_EQ(arena.fill(), chunk - 128);
    char* last = static_cast<char*>(arena.allocate(128));
    EXPECT_EQ(arena.fill(), chunk);
    EXPECT_EQ(arena.reserved(), chunk);
    std::memset(last, 0xAB, 128);  // the whole request lies inside the chunk

    // The chunk is exactly full, so the next one opens with no tail to count as wasted.
    arena.allocate(1);
    EXPECT_EQ(arena.reserved(), 2 * chunk);
    EXPECT_EQ(arena.wasted(), 0u);
}

TEST(CommandArena, ATailTooSmallForTheRequestIsCountedAsWasted)
{
    CommandArena arena;
    for (int i = 0; i < 16; ++i)
        arena.allocate(524280);
    arena.allocate(120);  // 8 bytes left
    // 100 bytes do not fit in the 8 left, so a second chunk opens and the tail is given up.
    arena.allocate(100);
    EXPECT_EQ(arena.wasted(), 8u);
    EXPECT_EQ(arena.reserved(), 2 * chunk);
    // Padding is added when the next request comes, not after this one, so the fill is 100 and not
    // 104.
    EXPECT_EQ(arena.fill(), 100u);
}

TEST(CommandArena, LargeRequestsGetBlocksOfTheirOwn)
{
    // The limit is 524288: one byte less still comes from a chunk, while from there on the block
    // has exactly the requested size and no chunk is opened beside it.
    const struct {
        std::uint64_t length;
        std::uint64_t reserved;
    } cases[] = {
        {524287, chunk},
        {524288, 524288},
        {3 * chunk, 3 * chunk},
    };
    for (const auto& c : cases) {
        CommandArena arena;
        // Writes the whole length, so the block has to be as large as was asked for.
        std::memset(arena.allocate(c.length), 0, c.length);
        EXPECT_EQ(arena.reserved(), c.reserved) << c.length;
    }
}

TEST(CommandArena, EmptyRequestReturnsTheCurrentPositionWithoutMovingIt)
{
    CommandArena arena;
    // Even an empty request opens the first chunk, so that it has a position to return.
    char* first = static_cast<char*>(arena.allocate(0));
    EXPECT_EQ(arena.reserved(), chunk);
    char* second = static_cast<char*>(arena.allocate(16));
    EXPECT_EQ(first, second);
}

TEST(CommandArena, EveryRequestIsAlignedForTheCommandsPlacedInIt)
{
    CommandArena arena;
    std::vector<char*> pointers;
    for (std::uint64_t length : {1u, 3u, 7u, 9u, 13u, 0u, 5u})
        pointers.push_back(static_cast<char*>(arena.allocate(length)));
    for (char* pointer : pointers)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pointer) % CommandArena::alignment, 0u);
    // Lengths 1, 3 and 7 each take up 8 bytes, and 9 takes 16.
    EXPECT_EQ(pointers[1] - pointers[0], 8);
    EXPECT_EQ(pointers[2] - pointers[1], 8);
    EXPECT_EQ(pointers[3] - pointers[2], 8);
    EXPECT_EQ(pointers[4] - pointers[3], 16);
}

TEST(CommandArena, ResetReturnsToTheEmptyState)
{
    CommandArena arena;
    arena.allocate(600000);
    // Sixteen requests leave 128 bytes, too few for the seventeenth, which wastes them and opens a
    // second chunk. With the large block above, the reset has both kinds of memory and a wasted
    // count to clear.
    for (int i = 0; i < 17; ++i)
        arena.allocate(524280);
    ASSERT_GT(arena.wasted(), 0u);
    arena.reset();
    EXPECT_EQ(arena.reserved(), 0u);
    EXPECT_EQ(arena.wasted(), 0u);
    EXPECT_EQ(arena.fill(), chunk);
    arena.allocate(1);
    EXPECT_EQ(arena.reserved(), chunk);
    // The second call in a row checks that resetting an already empty arena does no harm.
    arena.reset();
    arena.reset();
}

// Passes the collapser's allocations to the arena and notes what it sends on, in order. The
// pointers in `received` are not owned here and are valid only until the arena is reset or
// destroyed.
class ArenaHost final : public quelt3d::IThreeDCollapserHost {
public:
    explicit ArenaHost(CommandArena& arena) : arena_(arena) {}
    void receiveCommand(quelt3d::commands::Command3D* command) override { received.push_back(command); }
    void* allocate(std::uint64_t bytes, std::int32_t) override { return arena_.allocate(bytes); }

    std::vector<quelt3d::commands::Command3D*> received;

private:
    CommandArena& arena_;
};

TEST(CommandArena, CollapsedCommandsLiveInTheArenaOfTheirHost)
{
    using quelt3d::commands::CommandType;
    using telemetry::testing::FakeCommand3D;
    // Arena, host and collapser are declared in this order because each uses the one before it and
    // must be destroyed first.
    CommandArena arena;
    ArenaHost host(arena);
    telemetry::testing::FakeThreeDCollapser collapser(host);

    FakeCommand3D upload(CommandType::Cmd_Program3D_upload, 64);
    FakeCommand3D draw(CommandType::Cmd_Context3D_drawTriangles);
    collapser.addCommand(&upload);
    collapser.addCommand(&draw);
    // The same upload again after the draw: three commands go in and two come out, the draw first
    // and then a single upload.
    collapser.addCommand(&upload);
    collapser.flush();

    ASSERT_EQ(host.received.size(), 2u);
    EXPECT_EQ(host.received[0]->getType(), CommandType::Cmd_Context3D_drawTriangles);
    EXPECT_EQ(host.received[1]->getType(), CommandType::Cmd_Program3D_upload);
    std::ostringstream text;
    host.received[1]->dump(text, true);
    EXPECT_EQ(text.str(), "command 33 #0 @0 data 64");
    // A fresh arena has nothing reserved, so this chunk shows that the collapser allocated through
    // its host.
    EXPECT_EQ(arena.reserved(), chunk);
    std::ostringstream report;
    // Counts the two command objects that came out, neither the third one added nor the 64 bytes
    // of data.
    EXPECT_EQ(collapser.reportMemory(&report), 2 * sizeof(FakeCommand3D));
}

}
