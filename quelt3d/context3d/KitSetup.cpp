// Vertex element types and sampler setups of the software render stage.
#include "quelt3d/context3d/KitSetup.h"

#include "quelt3d/context3d/ResourcesSwift.h"
#include "quelt3d/context3d/TextureFormats.h"
#include "quelt3d/shaders/VuldFormat.h"

namespace quelt3d::Context3D {

namespace {

// Turns a vertex format number and a program's sampler word into the kit's types. KitSampler
// splits the 64-bit word into the bytes the shader decoder reads, refuses an operand that does not
// fit the texture, then joins the operand's settings with those of the texture itself.
// KitElementType works alone, and no state is kept between calls.
shaders::SamplerOperand operandOf(std::uint64_t word)
{
    std::uint8_t bytes[8];
    // Lowest byte first, whatever the host's byte order: 0x0102 gives 2, 1, then six zeros.
    for (int i = 0; i < 8; ++i)
        bytes[i] = std::uint8_t(word >> (8 * i));
    return shaders::decodeSampler(bytes);
}

APEX::MipFilter mipFilterOf(int mipmap)
{
    return mipmap == 2 ? APEX::MipFilter::linear : mipmap == 1 ? APEX::MipFilter::point : APEX::MipFilter::none;
}

}

APEX::ElementType KitElementType(std::int32_t format)
{
    switch (format) {
    case 32: return APEX::ElementType::float2;
    case 48: return APEX::ElementType::float3;
    case 64: return APEX::ElementType::float4;
    case 65: return APEX::ElementType::bytes4;
    default: return APEX::ElementType::float1;
    }
}

std::optional<APEX::Sampler> KitSampler(const BaseTexture& texture, std::uint64_t samplerWord)
{
    constexpr int cubeDimension = 1;
    const shaders::SamplerOperand operand = operandOf(samplerWord);
    const int dimension = texture.kind() == cubeTextureResource ? cubeDimension : 0;
    if (operand.type != shaders::samplerRegister || operand.dimension() != dimension)
        return std::nullopt;
    const TextureSwiftAccess* access = AccessSwift(&texture);
    APEX::Sampler sampler;
    sampler.filter = operand.filter() == 1 ? APEX::Filter::linear : APEX::Filter::point;
    sampler.mipFilter = mipFilterOf(operand.mipmap());
    sampler.wrap = operand.wrap() == 1 ? APEX::Wrap::repeat : APEX::Wrap::clamp;
    // The operand's bias counts eighths of a level, so 12 adds 1.5; the texture's own bias comes
    // on top when it has an access object.
    sampler.lodBias = float(operand.bias) / 8.0f + (access ? access->lodBias() : 0.0f);
    sampler.maxMipLevel = texture.lowestUploadedLevel();
    sampler.srgb = isSrgbFormat(texture.usedFormat());
    return sampler;
}

}
