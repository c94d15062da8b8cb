// Replay of the uploads into textures, buffers and programs, each checked against what it writes into.
#include "quelt3d/commands/Commands.h"
#include "quelt3d/commands/ReplayErrors.h"
#include "quelt3d/commands/ReplaySupport.h"
#include "quelt3d/context3d/Etc1Decoder.h"
#include "quelt3d/context3d/Pvrtc4Decoder.h"
#include "quelt3d/context3d/ResourceBounds.h"
#include "quelt3d/context3d/TextureFormats.h"
#include "quelt3d/context3d/UploadLevels.h"
#include "quelt3d/shaders/VuldError.h"

#include <vector>

namespace quelt3d::commands {

namespace {

using Context3D::BaseTexture;

// Carries recorded pixels, indices, vertices and shader code into the objects that earlier
// commands created. Each replay looks its target up by id and does nothing when there is none.
// Texture and cube uploads pass through replayTextureUpload, uploadRecorded and uploadPixels,
// being decoded on the way if the context transcodes; rectangle textures go straight to
// uploadPixels. Texture, index and vertex data is measured against its recorded size before the
// object receives it. The constant is BGRA32 in textureFormats, the format of decoded and
// rectangle pixels.
constexpr std::int32_t bgra32 = 1;

// One image on its way to a texture. It borrows data, so the buffer behind it must outlive the
// upload.
struct PixelUpload {
    const std::uint8_t* data;
    std::int64_t dataSize;
    std::int32_t bytesPerRow;
    std::int32_t format;
    std::int32_t width;
    std::int32_t height;
    bool inverted;
};

// In textureFormats these are COMPRESSED, COMPRESSEDALPHA, COMPRESSEDSRGB and COMPRESSEDALPHASRGB.
bool isCompressed(std::int32_t format) { return format == 6 || format == 8 || format == 12 || format == 13; }

// Tells apart compressed formats only: it is false for BGRA32 too, so isCompressed has to be asked
// first.
bool hasAlpha(std::int32_t format) { return format == 8 || format == 13; }

std::int64_t levelCount(const BaseTexture& texture)
{
    if (texture.kind() == Context3D::rectangleTextureResource)
        return 1;
    return context3d::MipLevelCount(std::uint32_t(texture.width()), std::uint32_t(texture.height()));
}

// Uploads into the texture's upload target only what fits its level and comes with the bytes it needs.
bool uploadPixels(BaseTexture& texture, const PixelUpload& upload)
{
    const Context3D::TextureFormatInfo* info = Context3D::textureFormatInfo(upload.format);
    // Block rows are always packed.
    const std::int32_t bytesPerRow = info && info->blockSize > 1 ? 0 : upload.bytesPerRow;
    // Level and face come from the texture itself, so setUploadTarget must have run before this.
    const context3d::TextureUpload bounds{texture.uploadLevel(), texture.uploadFace(), upload.width, upload.height,
        upload.format, bytesPerRow, upload.dataSize};
    if (!context3d::TextureUploadFits(bounds, {texture.width(), texture.height(), levelCount(texture)}))
        return false;
    return texture.upload(upload.data, bytesPerRow, upload.format, upload.width, upload.height, upload.inverted);
}

// Anything but etc1 is sized as PVRTC; the caller has already ruled out none.
std::uint64_t compressedImageBytes(CompressedTextureFormat format, std::int32_t width, std::int32_t height)
{
    const auto w = std::uint32_t(width);
    const auto h = std::uint32_t(height);
    return format == CompressedTextureFormat::etc1 ? context3d::Etc1DataSize(w, h) : context3d::Pvrtc4DataSize(w, h);
}

// Decodes the recorded image, and for data with alpha the alpha image that follows it, into 32-bit pixels.
std::vector<std::uint8_t> transcoded(CompressedTextureFormat format, const PixelUpload& upload, bool alpha)
{
    std::vector<std::uint8_t> pixels;
    // A true result from TranscodeTexture means failure.
    if (context3d::TranscodeTexture(format, upload.data, upload.dataSize, upload.width, upload.height, false, pixels))
        throw context3d::transcodingFailed;
    if (!alpha)
        return pixels;
    // The alpha image starts where the colour image ends: if colour takes 32 of 64 bytes, alpha is
    // read from byte 32 with 32 bytes left. Both passes get the same pixel vector, so colour must
    // be decoded first.
    const auto colourBytes = std::int64_t(compressedImageBytes(format, upload.width, upload.height));
    if (context3d::TranscodeTexture(format, upload.data + colourBytes, upload.dataSize - colourBytes, upload.width,
            upload.height, true, pixels))
        throw context3d::transcodingFailed;
    return pixels;
}

// Compressed data is decoded when the context transcodes; otherwise it must hold half a byte a pixel (a
// byte with alpha).
bool uploadRecorded(ReplayContext& context, BaseTexture& texture, const PixelUpload& upload)
{
    if (!isCompressed(upload.format))
        return uploadPixels(texture, upload);
    const bool alpha = hasAlpha(upload.format);
    const CompressedTextureFormat transcodeFrom = context.getTranscodeFromFormat();
    if (transcodeFrom == CompressedTextureFormat::none) {
        // Widened before multiplying, so large dimensions cannot overflow 32 bits.
        const std::int64_t pixels = std::int64_t(upload.width) * upload.height;
        // A 16 by 16 image has 256 pixels and needs 128 bytes, or 256 with alpha. Too little data
        // throws, unlike a refusal by uploadPixels, which returns false.
        if (upload.dataSize < (alpha ? pixels : pixels / 2))
            throw context3d::transcodingFailed;
        return uploadPixels(texture, upload);
    }
    // Kept in a local because the upload below only borrows its bytes. Decoded rows are packed at
    // 4 bytes a pixel, so a width of 16 gives 64 bytes per row in place of the recorded stride.
    const std::vector<std::uint8_t> pixels = transcoded(transcodeFrom, upload, alpha);
    return uploadPixels(texture, {pixels.data(), std::int64_t(pixels.size()), upload.width * 4, bgra32,
                                     upload.width, upload.height, upload.inverted});
}

// Shared by the plain and cube texture uploads, whose commands have the same field names; only the
// face differs, and plain textures pass 0.
template <class Upload>
void replayTextureUpload(ReplayContext& context, BaseTexture* texture, const Upload& command, std::uint32_t face)
{
    if (!texture)
        return;
    // Renewed before any check, so the serial changes even if the upload is then refused.
    texture->renewSerial();
    texture->setUploadTarget(command.miplevel, face);
    const PixelUpload upload{command.srcdata, command.dataSize, command.srcbytesperline, command.format,
        command.srcw, command.srch, command.inverted};
    // The flag is consulted only after a refused upload; when it is off, replay goes on without
    // the pixels. A transcodingFailed thrown inside uploadRecorded does not depend on it.
    if (!uploadRecorded(context, *texture, upload) && stageOf(context).checkFlag(0))
        throw errors::textureUploadFailed;
}

// A full-upload bracket of a texture that exists.
void bracketUpload(BaseTexture* texture, void (BaseTexture::*bracket)())
{
    // The member pointer selects begin or end, so both brackets share one null check.
    if (texture)
        (texture->*bracket)();
}

template <class Index>
void replayIndexUpload(Context3D::IndexBuffer* buffer, const std::uint8_t* source, std::int32_t dataSize,
    std::int32_t startOffset, std::int32_t count)
{
    // The index width enters the check: 6 indices take 12 bytes as 16-bit values and 24 as 32-bit
    // ones.
    if (!buffer || !context3d::IndexUploadFits(count, sizeof(Index), dataSize))
        return;
    std::vector<Index> scratch;
    const Index* indices = alignedValues<Index>(source, std::size_t(count), scratch);
    // Only the branch matching Index is instantiated; a plain if would also have to compile the
    // call for the other width.
    if constexpr (sizeof(Index) == 2)
        buffer->upload16(indices, startOffset, count);
    else
        buffer->upload32(indices, startOffset, count);
}

}

void Cmd_Texture3D_upload::replay(ReplayContext& context)
{
    replayTextureUpload(context, context.getTexture(textureId), *this, 0);
}

void Cmd_CubeTexture3D_upload::replay(ReplayContext& context)
{
    replayTextureUpload(context, context.getCubeTexture(textureId), *this, side);
}

void Cmd_RectangleTexture3D_upload::replay(ReplayContext& context)
{
    Context3D::RectangleTexture* texture = context.getRectangleTexture(textureId);
    if (!texture)
        return;
    texture->renewSerial();
    // Rectangle textures have just level 0 and face 0. The result of the upload below is not
    // examined, so a refusal does not throw.
    texture->setUploadTarget(0, 0);
    uploadPixels(*texture, {srcdata, dataSize, srcbytesperline, bgra32, srcw, srch, inverted});
}

void Cmd_Texture3D_beginFullUpload::replay(ReplayContext& context)
{
    bracketUpload(context.getTexture(textureId), &BaseTexture::beginFullUpload);
}

void Cmd_Texture3D_endFullUpload::replay(ReplayContext& context)
{
    bracketUpload(context.getTexture(textureId), &BaseTexture::endFullUpload);
}

void Cmd_CubeTexture3D_beginFullUpload::replay(ReplayContext& context)
{
    bracketUpload(context.getCubeTexture(textureId), &BaseTexture::beginFullUpload);
}

void Cmd_CubeTexture3D_endFullUpload::replay(ReplayContext& context)
{
    bracketUpload(context.getCubeTexture(textureId), &BaseTexture::endFullUpload);
}

void Cmd_IndexBuffer3D_upload16::replay(ReplayContext& context)
{
    replayIndexUpload<std::uint16_t>(context.getIndexBuffer(indexBufferId), source, dataSize, startOffset, count);
}

void Cmd_IndexBuffer3D_upload32::replay(ReplayContext& context)
{
    replayIndexUpload<std::uint32_t>(context.getIndexBuffer(indexBufferId), source, dataSize, startOffset, count);
}

// The vertex buffer's id arrives in the context id's place.
void Cmd_VertexBuffer3D_upload::replay(ReplayContext& context)
{
    Context3D::VertexBuffer* buffer = context.getVertexBuffer(contextId);
    if (!buffer)
        return;
    buffer->renewSerial();
    // The recorded stride is checked along with the buffer's own, where a word is 4 bytes: 5 words
    // per vertex make 20 bytes.
    if (context3d::VertexUploadFits(startVertex, numVertices, bytesPerVertex, dataSize, buffer->vertexCount(),
            std::int64_t(buffer->wordsPerVertex()) * 4))
        buffer->upload(src, std::int32_t(startVertex), std::int32_t(numVertices));
}

void Cmd_VertexBuffer3D_uploadDouble::replay(ReplayContext& context)
{
    Context3D::VertexBuffer* buffer = context.getVertexBuffer(vertexBufferId);
    if (!buffer)
        return;
    // The source holds one double for each 4-byte word of the buffer, so 5 words take 40 bytes per
    // vertex. The command has no stride to compare, so this value serves as both strides in the
    // check.
    const std::int64_t bytesPerVertex = std::int64_t(buffer->wordsPerVertex()) * sizeof(double);
    if (!context3d::VertexUploadFits(startVertex, numVertices, bytesPerVertex, dataSize, buffer->vertexCount(),
            bytesPerVertex))
        return;
    std::vector<double> scratch;
    // Counts single values, not vertices: 4 vertices of 5 words are 20 doubles. The conversions to
    // size_t come after the bounds check.
    const double* values = alignedValues<double>(source,
        std::size_t(numVertices) * std::size_t(buffer->wordsPerVertex()), scratch);
    buffer->uploadDoubles(values, startVertex, numVertices);
}

void Cmd_Program3D_upload::replay(ReplayContext& context)
{
    Context3D::Program* program = context.getProgram(programId);
    // The null test must come first, since upload is called on the program. A true result means
    // success and ends the replay here.
    if (!program || program->upload(vertexProgram, vertexProgramLength, fragmentProgram, fragmentProgramLength))
        return;
    const int code = program->failureCode();
    // The program's own failure code takes precedence; 0 means it gave none, and translationFailed
    // is thrown instead.
    throw code != 0 ? code : shaders::vuldErrors::translationFailed;
}

}
