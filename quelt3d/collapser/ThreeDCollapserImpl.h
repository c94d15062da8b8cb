// The command collapser of 3D standby: what rebuilds the resources and the render state a stream leaves behind.
#pragma once

#include "quelt3d/IThreeDCollapser.h"
#include "quelt3d/ReplayContext.h"
#include "quelt3d/collapser/VertexRanges.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

namespace quelt3d::collapser {

class ThreeDCollapserImpl final : public IThreeDCollapser {
public:
    ThreeDCollapserImpl(int version, IThreeDCollapserHost& host);
    ~ThreeDCollapserImpl() override;

    void addCommand(commands::Command3D* command) override;
    void flush() override;
    std::uint64_t reportMemory(std::ostream* out) override;

private:
    using HeapCommand = std::unique_ptr<commands::Command3D>;
    // A 2D or rectangle texture: its creation, latest upload per mip level and full-upload markers.
    using TextureCommands = std::vector<HeapCommand>;

    struct VertexUpload {
        HeapCommand command;
        VertexRanges ranges;  // the vertices no later upload has replaced
    };
    struct VertexBufferRecord {
        HeapCommand creation;
        std::vector<VertexUpload> uploads;
    };

    void keep(const commands::Command3D& command);
    static void keepTextureCommand(std::vector<TextureCommands>& table, std::uint64_t number,
        const commands::Command3D& command);
    static void keepTextureUpload(std::vector<TextureCommands>& table, std::uint64_t number,
        const commands::Command3D& upload, std::uint32_t level);
    void keepVertexUpload(std::uint64_t number, const commands::Command3D& upload, std::int64_t first,
        std::int64_t count);
    void collect(const commands::Command3D& command);

    void hand(const commands::Command3D& command);
    void handTextures(const std::vector<TextureCommands>& table);
    void handVertexBuffers();
    void handRenderState();

    ReplayContext context_;
    std::vector<commands::Command3D*> kept_;  // host copies, in arrival order
    std::vector<TextureCommands> textures_;
    std::vector<TextureCommands> rectangleTextures_;
    std::vector<VertexBufferRecord> vertexBuffers_;
    IThreeDCollapserHost& host_;
    bool renderingToTexture_ = false;
    bool received_ = false;
};

}
