// The replay context: its stage on the software Direct3D 9 device, the id maps and the read-back.
#include "quelt3d/ReplayContext.h"

#include "quelt3d/context3d/Direct3DDevice9WrapperImpl.h"
#include "quelt3d/context3d/RenderStageD3D9.h"
#include "quelt3d/context3d/RenderStageSwift.h"

#include <algorithm>

namespace quelt3d {

using namespace Context3D;

namespace {

// The recording's version from which each check flag is on.
constexpr int checkFlagVersions[RenderStage::checkFlagCount] = {17, 17, 18, 19, 19};

// Looks an id up without changing the map and gives null for an unknown one; operator[] would add
// an entry instead.
template <class Map>
typename Map::mapped_type find(const Map& map, std::uint64_t id)
{
    const auto entry = map.find(id);
    return entry == map.end() ? nullptr : entry->second;
}

// Takes the entry out without releasing the resource, so whoever calls a remove method now has to
// see to its release. An unknown id gives null and leaves the map alone.
template <class Map>
typename Map::mapped_type take(Map& map, std::uint64_t id)
{
    const auto entry = map.find(id);
    if (entry == map.end())
        return nullptr;
    // Copied out first, because erasing the entry ends the life of what it refers to.
    const typename Map::mapped_type resource = entry->second;
    map.erase(entry);
    return resource;
}

// Searches by value, from resource back to id, so its cost grows with the size of the map. 0
// stands for "not found", which means a resource stored under id 0 looks the same as one that is
// absent.
template <class Map>
std::uint64_t idOf(const Map& map, const void* resource)
{
    if (!resource)
        return 0;
    const auto entry = std::find_if(map.begin(), map.end(), [&](const auto& e) { return e.second == resource; });
    return entry == map.end() ? 0 : entry->first;
}

// Calls release on every entry without a check, so the maps must hold no null pointers when the
// context ends.
template <class Map>
void releaseAll(Map& map)
{
    for (const auto& entry : map)
        entry.second->release();
    map.clear();
}

std::unique_ptr<RenderStage> makeRenderStage(RenderStageKind kind)
{
    constexpr int chosenExplicitly = 1;
    if (kind == RenderStageKind::software)
        return std::make_unique<RenderStageSwift>(chosenExplicitly);
    // Every kind other than software gets this stage, which takes ownership of the device wrapper
    // made for it.
    return std::make_unique<RenderStageD3D9>(std::make_unique<Direct3DDevice9WrapperImpl>());
}

}

ReplayContext::ReplayContext(int version, CompressedTextureFormat transcodeFrom, RenderStageKind stageKind)
    : stage_(makeRenderStage(stageKind)),
      toplevel_(std::make_unique<std::uint8_t>(0)),
      transcodeFrom_(transcodeFrom)
{
    // The stage is initialized before its flags are set. Each flag compares the version with its
    // own threshold: version 18 turns on flags 0 to 2 and leaves 3 and 4, which need 19, off.
    stage_->initialize();
    for (int flag = 0; flag < RenderStage::checkFlagCount; ++flag)
        stage_->setCheckFlag(flag, version >= checkFlagVersions[flag]);
}

ReplayContext::~ReplayContext()
{
    // The resources are released while the stage still exists; it is destroyed explicitly only
    // after the last map is empty.
    releaseAll(programs_);
    releaseAll(indexBuffers_);
    releaseAll(vertexBuffers_);
    releaseAll(textures_);
    releaseAll(cubeTextures_);
    releaseAll(rectangleTextures_);
    stage_.reset();
}

// From here on the destructor releases the program, unless removeProgram takes it out first. The
// other setters work the same way, each kind with its own map and so its own range of ids.
void ReplayContext::setProgram(std::uint64_t id, Program* program) { programs_[id] = program; }
void ReplayContext::setIndexBuffer(std::uint64_t id, IndexBuffer* buffer) { indexBuffers_[id] = buffer; }
void ReplayContext::setVertexBuffer(std::uint64_t id, VertexBuffer* buffer) { vertexBuffers_[id] = buffer; }
void ReplayContext::setTexture(std::uint64_t id, Texture* texture) { textures_[id] = texture; }
void ReplayContext::setCubeTexture(std::uint64_t id, CubeTexture* texture) { cubeTextures_[id] = texture; }
void ReplayContext::setRectangleTexture(std::uint64_t id, RectangleTexture* texture)
{
    rectangleTextures_[id] = texture;
}

Program* ReplayContext::getProgram(std::uint64_t id) const { return find(programs_, id); }
IndexBuffer* ReplayContext::getIndexBuffer(std::uint64_t id) const { return find(indexBuffers_, id); }
VertexBuffer* ReplayContext::getVertexBuffer(std::uint64_t id) const { return find(vertexBuffers_, id); }
Texture* ReplayContext::getTexture(std::uint64_t id) const { return find(textures_, id); }
CubeTexture* ReplayContext::getCubeTexture(std::uint64_t id) const { return find(cubeTextures_, id); }
RectangleTexture* ReplayContext::getRectangleTexture(std::uint64_t id) const { return find(rectangleTextures_, id); }

Program* ReplayContext::removeProgram(std::uint64_t id) { return take(programs_, id); }
IndexBuffer* ReplayContext::removeIndexBuffer(std::uint64_t id) { return take(indexBuffers_, id); }
VertexBuffer* ReplayContext::removeVertexBuffer(std::uint64_t id) { return take(vertexBuffers_, id); }
Texture* ReplayContext::removeTexture(std::uint64_t id) { return take(textures_, id); }
CubeTexture* ReplayContext::removeCubeTexture(std::uint64_t id) { return take(cubeTextures_, id); }
RectangleTexture* ReplayContext::removeRectangleTexture(std::uint64_t id) { return take(rectangleTextures_, id); }

std::uint64_t ReplayContext::getProgramId(const Program* program) const { return idOf(programs_, program); }
std::uint64_t ReplayContext::getIndexBufferId(const IndexBuffer* buffer) const { return idOf(indexBuffers_, buffer); }
std::uint64_t ReplayContext::getVertexBufferId(const VertexBuffer* buffer) const
{
    return idOf(vertexBuffers_, buffer);
}

// The base type does not tell which map holds the texture, so all three are searched and the first
// id other than 0 wins. The answer does not say which map it came from, and the same number may be
// in use in another.
std::uint64_t ReplayContext::getTextureId(const BaseTexture* texture) const
{
    for (const std::uint64_t id :
        {idOf(textures_, texture), idOf(cubeTextures_, texture), idOf(rectangleTextures_, texture)})
        if (id != 0)
            return id;
    return 0;
}

void ReplayContext::setWireFrameMode(bool on) { stage_->setWireFrame(on); }

std::unique_ptr<ReplayCanvas> ReplayContext::blitToCanvas(std::int32_t width, std::int32_t height,
    bool fromRenderTexture)
{
    // The constructor is private and open to this class as a friend; std::make_unique could not
    // reach it.
    std::unique_ptr<ReplayCanvas> canvas(new ReplayCanvas());
    const ReadTarget target = stage_->readTarget(fromRenderTexture);
    // The size asked for is only an upper limit: 800 by 600 from a target of 640 by 480 gives a
    // canvas of 640 by 480. It is set before the read because readPixels gets no size except
    // through the canvas.
    canvas->setSize(std::min(width, target.width), std::min(height, target.height));
    stage_->readPixels(*canvas, fromRenderTexture);
    return canvas;
}

}
