// The collapser: each command replayed into its own context, then kept by kind until standby ends.
#include "quelt3d/collapser/ThreeDCollapserImpl.h"

#include "quelt3d/collapser/CommandCopies.h"
#include "quelt3d/commands/Commands.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quelt3d {

namespace {

// Truncated toward zero; NaN is 0 and what int cannot hold saturates.
int versionOf(double version)
{
    // Tested first because NaN fails both comparisons below and would reach the conversion, which
    // is undefined for it.
    if (std::isnan(version))
        return 0;
    // Both int limits are exact as doubles, so the final conversion sees just values that fit:
    // 1e12 gives 2147483647 and -2.7 gives -2.
    if (version <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (version >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(version);
}

}

std::unique_ptr<IThreeDCollapser> IThreeDCollapser::create(double version, IThreeDCollapserHost& host)
{
    return std::make_unique<collapser::ThreeDCollapserImpl>(versionOf(version), host);
}

namespace collapser {

using namespace commands;

namespace {

// Resource numbers count up from 1 in the order resources appear; what 32 bits cannot hold names no slot.
constexpr std::uint64_t largestNumber = std::numeric_limits<std::uint32_t>::max();

// The table's slot of a number, made when `grow` is set; null for a number the table does not cover.
template <class Slot>
Slot* slotOf(std::vector<Slot>& table, std::uint64_t number, bool grow)
{
    // A table of 3 slots asked for number 5 with `grow` set is resized to 6, leaving slots 3 and 4
    // empty. The limit is checked before the addition, so number + 1 cannot wrap. Growth may move
    // the slots, so a pointer returned earlier must not be used after another growing call.
    if (number >= table.size()) {
        if (!grow || number > largestNumber)
            return nullptr;
        table.resize(std::size_t(number) + 1);
    }
    return &table[std::size_t(number)];
}

std::uint32_t mipLevelOf(const Command3D& upload)
{
    // Commands of other classes count as level 0, which is also the level collect passes for
    // rectangle textures.
    const auto* texture = dynamic_cast<const Cmd_Texture3D_upload*>(&upload);
    return texture ? texture->miplevel : 0;
}

// Picks the commands that are not collapsed. Cube textures, index buffers and programs keep their
// full history, replaced uploads and disposals included, and flush hands it over in arrival order.
// 2D and rectangle textures and vertex buffers are left to the tables that collect fills.
bool keptInOrder(CommandType type)
{
    switch (type) {
    case CommandType::Cmd_Context3D_createCubeTexture:
    case CommandType::Cmd_Context3D_createIndexBuffer:
    case CommandType::Cmd_Context3D_createProgram:
    case CommandType::Cmd_CubeTexture3D_dispose:
    case CommandType::Cmd_CubeTexture3D_upload:
    case CommandType::Cmd_CubeTexture3D_beginFullUpload:
    case CommandType::Cmd_CubeTexture3D_endFullUpload:
    case CommandType::Cmd_IndexBuffer3D_dispose:
    case CommandType::Cmd_IndexBuffer3D_upload16:
    case CommandType::Cmd_IndexBuffer3D_upload32:
    case CommandType::Cmd_Program3D_upload:
    case CommandType::Cmd_Program3D_dispose:
        return true;
    default:
        return false;
    }
}

}

// The context is created with no transcoding format, so replay does not decode compressed
// textures. The host is held by reference and must outlive the collapser.
ThreeDCollapserImpl::ThreeDCollapserImpl(int version, IThreeDCollapserHost& host)
    : context_(version, CompressedTextureFormat::none), host_(host)
{
}

ThreeDCollapserImpl::~ThreeDCollapserImpl() = default;

// Feeds a command to both halves of the collapser: replay updates the context that the render
// state is later read from, and collect stores what is needed to rebuild resources. collect works
// on copies, so the caller's command is not retained.
void ThreeDCollapserImpl::addCommand(Command3D* command)
{
    received_ = true;
    // Remembers across calls whether the current target is a texture; id 0 means the back buffer.
    // It is updated before the draw test below, which relies on it.
    if (const auto* target = dynamic_cast<const Cmd_Context3D_setRenderToTexture*>(command))
        renderingToTexture_ = target->texture != 0;
    // Draws to the back buffer are not replayed. Draws into a texture are, as are all other
    // commands, so the ids and state in context_ keep following the stream.
    if (command->getType() != CommandType::Cmd_Context3D_drawTriangles || renderingToTexture_) {
        try {
            // An int raised by replay is dropped and the command is still collected. An exception
            // of another type passes to the caller before collect runs.
            command->replay(context_);
        } catch (int) {
        }
    }
    collect(*command);
}

// Sorts a command into kept_ or into the table of its resource. State changes and draws match no
// branch and are not stored; what they leave behind is found in the context's stage at flush.
void ThreeDCollapserImpl::collect(const Command3D& command)
{
    // The copy goes straight into host memory, which is not given back, so these commands take up
    // host space as soon as they arrive.
    if (keptInOrder(command.getType()))
        return kept_.push_back(CopyToHost(command, host_));
    if (const auto* create = dynamic_cast<const Cmd_Context3D_createTexture*>(&command))
        return keepTextureCommand(textures_, create->resultId, command);
    if (const auto* create = dynamic_cast<const Cmd_Context3D_createRectangleTexture*>(&command))
        return keepTextureCommand(rectangleTextures_, create->resultId, command);
    if (const auto* upload = dynamic_cast<const Cmd_Texture3D_upload*>(&command))
        return keepTextureUpload(textures_, upload->textureId, command, upload->miplevel);
    if (const auto* upload = dynamic_cast<const Cmd_RectangleTexture3D_upload*>(&command))
        return keepTextureUpload(rectangleTextures_, upload->textureId, command, 0);
    if (const auto* marker = dynamic_cast<const Cmd_Texture3D_beginFullUpload*>(&command))
        return keepTextureCommand(textures_, marker->textureId, command);
    if (const auto* marker = dynamic_cast<const Cmd_Texture3D_endFullUpload*>(&command))
        return keepTextureCommand(textures_, marker->textureId, command);
    if (const auto* dispose = dynamic_cast<const Cmd_Texture3D_dispose*>(&command)) {
        // Emptying the list drops the creation together with its uploads, so the disposal itself
        // need not be kept. The slot stays, because the position in the table is the texture's
        // number.
        if (TextureCommands* list = slotOf(textures_, dispose->textureId, false))
            list->clear();
        return;
    }
    if (const auto* dispose = dynamic_cast<const Cmd_RectangleTexture3D_dispose*>(&command)) {
        if (TextureCommands* list = slotOf(rectangleTextures_, dispose->textureId, false))
            list->clear();
        return;
    }
    if (const auto* create = dynamic_cast<const Cmd_Context3D_createVertexBuffer*>(&command)) {
        // Creation is the one vertex buffer command that may grow the table; uploads and disposals
        // look up a slot that must already exist.
        if (VertexBufferRecord* record = slotOf(vertexBuffers_, create->resultId, true))
            record->creation = CopyToHeap(command);
        return;
    }
    // The buffer's number arrives in the context id's place.
    if (const auto* upload = dynamic_cast<const Cmd_VertexBuffer3D_upload*>(&command))
        return keepVertexUpload(upload->contextId, command, upload->startVertex, upload->numVertices);
    if (const auto* upload = dynamic_cast<const Cmd_VertexBuffer3D_uploadDouble*>(&command))
        return keepVertexUpload(upload->vertexBufferId, command, upload->startVertex, upload->numVertices);
    if (const auto* dispose = dynamic_cast<const Cmd_VertexBuffer3D_dispose*>(&command))
        if (VertexBufferRecord* record = slotOf(vertexBuffers_, dispose->vertexBufferId, false))
            *record = VertexBufferRecord();
}

void ThreeDCollapserImpl::keepTextureCommand(std::vector<TextureCommands>& table, std::uint64_t number,
    const Command3D& command)
{
    // Just a creation may add slots. A full-upload marker whose number lies beyond the table is
    // dropped.
    const bool creation = command.getType() == CommandType::Cmd_Context3D_createTexture
        || command.getType() == CommandType::Cmd_Context3D_createRectangleTexture;
    if (TextureCommands* list = slotOf(table, number, creation))
        list->push_back(CopyToHeap(command));
}

// Only the latest upload of each level stays.
void ThreeDCollapserImpl::keepTextureUpload(std::vector<TextureCommands>& table, std::uint64_t number,
    const Command3D& upload, std::uint32_t level)
{
    TextureCommands* list = slotOf(table, number, false);
    if (!list)
        return;
    // Copied before anything is erased, so a failed allocation leaves the earlier uploads in
    // place.
    HeapCommand copy = CopyToHeap(upload);
    // Walking backwards keeps the indices still to be visited valid after an erase. With a list of
    // creation, level 0, level 1, a new upload of level 0 leaves creation, level 1, level 0.
    for (std::size_t i = list->size(); i-- > 0;) {
        const Command3D& earlier = *(*list)[i];
        // The type test matters for level 0: mipLevelOf also answers 0 for creations and markers,
        // which would otherwise be erased here.
        if (earlier.getType() == upload.getType() && mipLevelOf(earlier) == level)
            list->erase(list->begin() + std::ptrdiff_t(i));
    }
    list->push_back(std::move(copy));
}

// The new upload's vertices are taken out of every earlier upload; one left with none goes.
void ThreeDCollapserImpl::keepVertexUpload(std::uint64_t number, const Command3D& upload, std::int64_t first,
    std::int64_t count)
{
    VertexBufferRecord* record = slotOf(vertexBuffers_, number, false);
    if (!record)
        return;
    VertexUpload entry{CopyToHeap(upload), {}};
    // Ranges include both ends: first 4 and count 3 give 4 to 6. A count of zero or less leaves
    // the entry without ranges.
    if (count > 0)
        entry.ranges.push_back({first, first + count - 1});
    std::vector<VertexUpload>& uploads = record->uploads;
    for (std::size_t i = uploads.size(); i-- > 0;) {
        // If an earlier upload covers vertices 0 to 9 and the new one 4 to 6, the earlier keeps 0
        // to 3 and 7 to 9. Just the bookkeeping shrinks; the stored command keeps its full data.
        SubtractVertexRange(uploads[i].ranges, first, first + count - 1);
        if (uploads[i].ranges.empty())
            uploads.erase(uploads.begin() + std::ptrdiff_t(i));
    }
    // Appended last, so that on flush it overwrites the vertices it shares with the uploads still
    // kept before it.
    uploads.push_back(std::move(entry));
}

// Adds up the payload sizes held in the texture and vertex buffer tables and returns the sum;
// `out` may be null when just the number is wanted. Commands in kept_ are not part of the sum.
std::uint64_t ThreeDCollapserImpl::reportMemory(std::ostream* out)
{
    std::uint64_t textureCommands = 0, textureBytes = 0, vertexCommands = 0, vertexBytes = 0;
    for (const std::vector<TextureCommands>* table : {&textures_, &rectangleTextures_})
        for (const TextureCommands& list : *table)
            for (const HeapCommand& command : list) {
                ++textureCommands;
                // A negative size is counted as 0, since converting it to unsigned would turn it
                // into a huge number.
                textureBytes += std::uint64_t(std::max(command->getDataSize(), 0));
            }
    for (const VertexBufferRecord& record : vertexBuffers_) {
        if (!record.creation)
            continue;
        // The 1 stands for the creation, so a buffer with two uploads counts as three commands,
        // while the bytes come from the uploads alone.
        vertexCommands += 1 + record.uploads.size();
        for (const VertexUpload& upload : record.uploads)
            vertexBytes += std::uint64_t(std::max(upload.command->getDataSize(), 0));
    }
    const std::uint64_t total = textureBytes + vertexBytes;
    if (out) {
        *out << "----- ThreeD Collapser -----\n"
             << textures_.size() << " textures, " << textureCommands << " commands, " << textureBytes << " bytes.\n"
             << vertexBuffers_.size() << " vertex buffers, " << vertexCommands << " commands, " << vertexBytes
             << " bytes.\n"
             << "Replay context: " << 0 << " bytes.\n"
             << "Total: " << total << " bytes.\n";
    }
    return total;
}

}

}
