// Transcoding recorded ETC1 and PVRTC uploads.
#include "quelt3d/context3d/TextureTranscoding.h"

#include "quelt3d/context3d/Etc1Decoder.h"
#include "quelt3d/context3d/Pvrtc4Decoder.h"

namespace quelt3d::context3d {

namespace {

// Unpacks ETC1 or PVRTC data into 4 bytes a pixel. TranscodeTexture checks the format, the sides
// and the data length before handing over to the matching decoder, and returns 0 only when that
// decoder succeeds.
bool validSide(std::int64_t side) { return side >= 1 && side <= largestTranscodedSide; }

bool knownFormat(CompressedData format) { return format == CompressedData::etc1 || format == CompressedData::pvrtc4; }

}

int TranscodeTexture(CompressedData format, const std::uint8_t* data, std::int64_t length, std::int64_t width,
                     std::int64_t height, bool alphaPlane, std::vector<std::uint8_t>& pixels)
{
    // The sides are checked as 64-bit values because the casts below would turn 4294967300 into 4.
    // A negative length must also go before it is compared as unsigned.
    if (!knownFormat(format) || !validSide(width) || !validSide(height) || length < 0 || !data)
        return transcodingFailed;
    const auto w = std::uint32_t(width);
    const auto h = std::uint32_t(height);
    const std::uint64_t needed = format == CompressedData::etc1 ? Etc1DataSize(w, h) : Pvrtc4DataSize(w, h);
    if (std::uint64_t(length) < needed)
        return transcodingFailed;
    // Failures up to here leave `pixels` alone; when the decoder fails it has already been
    // resized.
    pixels.resize(std::size_t(w) * h * 4);
    const bool decoded = format == CompressedData::etc1 ? DecodeEtc1(data, std::size_t(length), pixels.data(), w, h, alphaPlane)
                                                        : DecodePvrtc4(data, std::size_t(length), pixels.data(), w, h, alphaPlane);
    return decoded ? 0 : transcodingFailed;
}

}
