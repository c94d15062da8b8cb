// The target recorded 3D commands replay into: a render stage, the ids of what replay created, and options.
#pragma once

#include "quelt3d/ReplayCanvas.h"
#include "quelt3d/context3d/TextureTranscoding.h"

#include <cstdint>
#include <map>
#include <memory>

namespace quelt3d::Context3D {
class BaseTexture;
class CubeTexture;
class IndexBuffer;
class Program;
class RectangleTexture;
class RenderStage;
class Texture;
class VertexBuffer;
}

namespace quelt3d {

// The encoding recorded compressed textures arrive in; replay decodes them to 32-bit pixels unless none.
using CompressedTextureFormat = context3d::CompressedData;

// The back end a context's render stage draws through; both drive the software Direct3D 9 device.
enum class RenderStageKind { direct3D9, software };

class ReplayContext {
public:
    // `version` of the recording chooses the stage's check flags.
    explicit ReplayContext(int version, CompressedTextureFormat transcodeFrom = CompressedTextureFormat::none,
        RenderStageKind stageKind = RenderStageKind::direct3D9);
    ReplayContext(const ReplayContext&) = delete;
    ReplayContext& operator=(const ReplayContext&) = delete;
    // Releases the maps' references, then the stage with what it still holds.
    ~ReplayContext();

    // Each set stores or replaces the entry of the id (a replaced entry is not released); each get
    // answers null for an absent id; each remove takes the entry out and hands its reference over.
    void setProgram(std::uint64_t id, Context3D::Program* program);
    void setIndexBuffer(std::uint64_t id, Context3D::IndexBuffer* buffer);
    void setVertexBuffer(std::uint64_t id, Context3D::VertexBuffer* buffer);
    void setTexture(std::uint64_t id, Context3D::Texture* texture);
    void setCubeTexture(std::uint64_t id, Context3D::CubeTexture* texture);
    void setRectangleTexture(std::uint64_t id, Context3D::RectangleTexture* texture);
    Context3D::Program* getProgram(std::uint64_t id) const;
    Context3D::IndexBuffer* getIndexBuffer(std::uint64_t id) const;
    Context3D::VertexBuffer* getVertexBuffer(std::uint64_t id) const;
    Context3D::Texture* getTexture(std::uint64_t id) const;
    Context3D::CubeTexture* getCubeTexture(std::uint64_t id) const;
    Context3D::RectangleTexture* getRectangleTexture(std::uint64_t id) const;
    Context3D::Program* removeProgram(std::uint64_t id);
    Context3D::IndexBuffer* removeIndexBuffer(std::uint64_t id);
    Context3D::VertexBuffer* removeVertexBuffer(std::uint64_t id);
    Context3D::Texture* removeTexture(std::uint64_t id);
    Context3D::CubeTexture* removeCubeTexture(std::uint64_t id);
    Context3D::RectangleTexture* removeRectangleTexture(std::uint64_t id);

    // The smallest id mapped to the resource; 0 for null or an unmapped resource. Textures are searched
    // among 2D, then cube, then rectangle textures.
    std::uint64_t getProgramId(const Context3D::Program* program) const;
    std::uint64_t getIndexBufferId(const Context3D::IndexBuffer* buffer) const;
    std::uint64_t getVertexBufferId(const Context3D::VertexBuffer* buffer) const;
    std::uint64_t getTextureId(const Context3D::BaseTexture* texture) const;

    Context3D::RenderStage& getRenderStage() const { return *stage_; }
    // The stand-in for the recorded call's script environment.
    void* getToplevel() const { return toplevel_.get(); }
    CompressedTextureFormat getTranscodeFromFormat() const { return transcodeFrom_; }

    // In debug mode a failed clear or draw raises a code, and so does a draw past the frame's limit.
    void setDebugMode(bool on) { debugMode_ = on; }
    bool isDebugMode() const { return debugMode_; }
    void setWireFrameMode(bool on);

    // Reads the render-to-texture target (when asked for and one is set) or the back buffer into a new
    // canvas of the requested size clipped to that target; pixels not read stay zero.
    std::unique_ptr<ReplayCanvas> blitToCanvas(std::int32_t width, std::int32_t height, bool fromRenderTexture);

private:
    template <class R>
    using IdMap = std::map<std::uint64_t, R*>;

    bool debugMode_ = false;
    std::unique_ptr<Context3D::RenderStage> stage_;
    std::unique_ptr<std::uint8_t> toplevel_;
    CompressedTextureFormat transcodeFrom_;
    IdMap<Context3D::Program> programs_;
    IdMap<Context3D::IndexBuffer> indexBuffers_;
    IdMap<Context3D::VertexBuffer> vertexBuffers_;
    IdMap<Context3D::Texture> textures_;
    IdMap<Context3D::CubeTexture> cubeTextures_;
    IdMap<Context3D::RectangleTexture> rectangleTextures_;
};

}
