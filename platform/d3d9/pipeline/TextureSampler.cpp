// Sampling of 2D and cube textures for a quad: derivatives from the quad, mip selection, filtering, addressing.
#include "platform/d3d9/pipeline/TextureSampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d9sw {

namespace {

constexpr DWORD kMirrorOnce = 5;

float srgbToLinear(float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// The sRGB decoding of the 256 eight-bit values, which every sRGB texel of an 8-bit format is.
const std::array<float, 256>& srgbTable()
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> values{};
        for (int i = 0; i < 256; ++i)
            values[i] = srgbToLinear(float(i) / 255.0f);
        return values;
    }();
    return table;
}

float decodeSrgb(float c)
{
    const float scaled = c * 255.0f;
    if (scaled >= 0.0f && scaled <= 255.0f && scaled == std::floor(scaled))
        return srgbTable()[std::size_t(scaled)];
    return srgbToLinear(c);
}

// The 256 eight-bit values as fetchTexel reads them.
const std::array<float, 256>& unormTable()
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> values{};
        for (int i = 0; i < 256; ++i)
            values[i] = float(i) / 255.0f;
        return values;
    }();
    return table;
}

// A8R8G8B8 texels read directly: the common case on the sampling path.
template <bool srgb>
Float4 readBgra8(const Image& image, std::uint32_t x, std::uint32_t y)
{
    const std::uint8_t* t = image.bits() + std::uint64_t(y) * image.pitch() + std::uint64_t(x) * 4;
    const std::array<float, 256>& colour = srgb ? srgbTable() : unormTable();
    return {colour[t[2]], colour[t[1]], colour[t[0]], unormTable()[t[3]]};
}

template <bool srgb>
Float4 readAny(const Image& image, std::uint32_t x, std::uint32_t y)
{
    Float4 value = image.fetch(x, y);
    if (srgb)
        for (int c = 0; c < 3; ++c)
            value[c] = decodeSrgb(value[c]);
    return value;
}

TexelRead texelRead(D3DFORMAT format, bool srgb)
{
    if (format == D3DFMT_A8R8G8B8)
        return srgb ? readBgra8<true> : readBgra8<false>;
    return srgb ? readAny<true> : readAny<false>;
}

// Integer texel coordinate `i` on an axis of `size` texels; -1 when it falls on the border.
int addressTexel(int i, int size, DWORD mode)
{
    switch (mode) {
    case D3DTADDRESS_WRAP: {
        const int m = i % size;
        return m < 0 ? m + size : m;
    }
    case D3DTADDRESS_MIRROR: {
        int m = i % (2 * size);
        if (m < 0)
            m += 2 * size;
        return m < size ? m : 2 * size - 1 - m;
    }
    case D3DTADDRESS_BORDER: return i < 0 || i >= size ? -1 : i;
    case kMirrorOnce: return std::min(i < 0 ? -1 - i : i, size - 1);
    default: return std::clamp(i, 0, size - 1);
    }
}

// floor(v) as an int, kept within a range where the address arithmetic cannot overflow.
int floorToInt(float v)
{
    if (!(v == v))
        return 0;
    return int(std::floor(std::clamp(v, -1073741824.0f, 1073741824.0f)));
}

struct FaceCoordinates {
    UINT face;
    float u;
    float v;
};

// The face a direction points at by its major axis, and the coordinates within it.
FaceCoordinates cubeFace(float x, float y, float z)
{
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    const float az = std::fabs(z);
    float sc, tc, ma;
    UINT face;
    if (ax >= ay && ax >= az) {
        face = x >= 0.0f ? 0 : 1;
        sc = x >= 0.0f ? -z : z;
        tc = -y;
        ma = ax;
    } else if (ay >= az) {
        face = y >= 0.0f ? 2 : 3;
        sc = x;
        tc = y >= 0.0f ? z : -z;
        ma = ay;
    } else {
        face = z >= 0.0f ? 4 : 5;
        sc = z >= 0.0f ? x : -x;
        tc = -y;
        ma = az;
    }
    const float inverse = ma > 0.0f ? 0.5f / ma : 0.0f;
    return {face, sc * inverse + 0.5f, tc * inverse + 0.5f};
}

// Coordinates on the face `face` for a direction, as the derivatives of a quad need them.
FaceCoordinates onFace(UINT face, float x, float y, float z)
{
    float sc, tc, ma;
    switch (face) {
    case 0: sc = -z; tc = -y; ma = x; break;
    case 1: sc = z; tc = -y; ma = -x; break;
    case 2: sc = x; tc = z; ma = y; break;
    case 3: sc = x; tc = -z; ma = -y; break;
    case 4: sc = x; tc = -y; ma = z; break;
    default: sc = -x; tc = -y; ma = -z; break;
    }
    const float inverse = ma != 0.0f ? 0.5f / std::fabs(ma) : 0.0f;
    return {face, sc * inverse + 0.5f, tc * inverse + 0.5f};
}

// Filtering and mip selection for one sampler, its texel reads resolved at compile time.
template <TexelRead Read>
class UnitSampler {
public:
    explicit UnitSampler(const SamplerUnit& unit) : unit_(unit) {}

    Float4 texel(const Image& image, int x, int y) const
    {
        return read(image, addressTexel(x, int(image.width()), unit_.address[0]),
                    addressTexel(y, int(image.height()), unit_.address[1]));
    }

    // The texel at addressed coordinates, or the border colour for -1.
    Float4 read(const Image& image, int tx, int ty) const
    {
        if (tx < 0 || ty < 0)
            return unit_.border;
        return Read(image, std::uint32_t(tx), std::uint32_t(ty));
    }

    Float4 filtered(const Image& image, float u, float v, DWORD filter) const
    {
        const float x = u * float(image.width());
        const float y = v * float(image.height());
        if (filter != D3DTEXF_LINEAR)
            return texel(image, floorToInt(x), floorToInt(y));
        const float fx = x - 0.5f;
        const float fy = y - 0.5f;
        const int x0 = floorToInt(fx);
        const int y0 = floorToInt(fy);
        const float ax = fx - std::floor(fx);
        const float ay = fy - std::floor(fy);
        const int width = int(image.width()), height = int(image.height());
        const int tx0 = addressTexel(x0, width, unit_.address[0]), tx1 = addressTexel(x0 + 1, width, unit_.address[0]);
        const int ty0 = addressTexel(y0, height, unit_.address[1]), ty1 = addressTexel(y0 + 1, height, unit_.address[1]);
        const Float4 t00 = read(image, tx0, ty0);
        const Float4 t10 = read(image, tx1, ty0);
        const Float4 t01 = read(image, tx0, ty1);
        const Float4 t11 = read(image, tx1, ty1);
        Float4 result;
        for (int c = 0; c < 4; ++c) {
            const float top = t00[c] + (t10[c] - t00[c]) * ax;
            const float bottom = t01[c] + (t11[c] - t01[c]) * ax;
            result[c] = top + (bottom - top) * ay;
        }
        return result;
    }

    // The sample at level of detail `lod` (log2 of the footprint in level-0 texels).
    Float4 atLod(UINT face, float u, float v, float lod) const
    {
        const UINT last = unit_.levels - 1;
        const UINT base = std::min(unit_.mostDetailedLevel, last);
        if (!(lod > 0.0f))
            return filtered(unit_.image(face, base), u, v, unit_.magFilter);
        const DWORD filter = unit_.minFilter;
        if (unit_.mipFilter == D3DTEXF_NONE)
            return filtered(unit_.image(face, base), u, v, filter);
        const float clamped = std::clamp(lod, float(base), float(last));
        if (unit_.mipFilter != D3DTEXF_LINEAR) {
            const UINT level = std::min(UINT(std::floor(clamped + 0.5f)), last);
            return filtered(unit_.image(face, level), u, v, filter);
        }
        const UINT level = UINT(std::floor(clamped));
        const float weight = clamped - float(level);
        const Float4 near = filtered(unit_.image(face, level), u, v, filter);
        if (weight == 0.0f || level == last)
            return near;
        const Float4 far = filtered(unit_.image(face, level + 1), u, v, filter);
        Float4 result;
        for (int c = 0; c < 4; ++c)
            result[c] = near[c] + (far[c] - near[c]) * weight;
        return result;
    }

private:
    const SamplerUnit& unit_;
};

// log2 of the longer of the quad's screen derivatives of (u, v), in level-0 texels.
float quadLod(const SamplerUnit& unit, const float (&u)[kQuadLanes], const float (&v)[kQuadLanes])
{
    const Image& top = unit.image(0, 0);
    const float width = float(top.width());
    const float height = float(top.height());
    const float dudx = (u[1] - u[0]) * width;
    const float dvdx = (v[1] - v[0]) * height;
    const float dudy = (u[2] - u[0]) * width;
    const float dvdy = (v[2] - v[0]) * height;
    const float longer = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
    return 0.5f * std::log2(longer);
}

// Samples the four lanes at their faces, coordinates and levels of detail.
template <TexelRead Read>
void sampleLanes(const SamplerUnit& unit, const UINT (&faces)[kQuadLanes], const float (&u)[kQuadLanes],
                 const float (&v)[kQuadLanes], const float (&lods)[kQuadLanes], float (&out)[4][kShaderLanes])
{
    const UnitSampler<Read> sampling(unit);
    for (int lane = 0; lane < kQuadLanes; ++lane) {
        const Float4 value = sampling.atLod(faces[lane], u[lane], v[lane], lods[lane]);
        for (int i = 0; i < 4; ++i)
            out[i][lane] = value[i];
    }
}

}

void TextureSampler::bind(UINT sampler, const TextureResource* texture, const std::array<DWORD, 14>& states)
{
    SamplerUnit& unit = units_[sampler];
    unit.images.clear();
    unit.levels = 0;
    unit.faces = 0;
    if (!texture)
        return;
    unit.cube = texture->faceCount() == 6;
    unit.faces = texture->faceCount();
    unit.levels = texture->levelCount();
    for (UINT face = 0; face < unit.faces; ++face)
        for (UINT level = 0; level < unit.levels; ++level)
            unit.images.push_back(&texture->level(face, level).image());
    unit.address[0] = states[D3DSAMP_ADDRESSU];
    unit.address[1] = states[D3DSAMP_ADDRESSV];
    unit.address[2] = states[D3DSAMP_ADDRESSW];
    if (unit.cube)
        unit.address[0] = unit.address[1] = D3DTADDRESS_CLAMP;
    unit.magFilter = states[D3DSAMP_MAGFILTER];
    unit.minFilter = states[D3DSAMP_MINFILTER];
    unit.mipFilter = states[D3DSAMP_MIPFILTER];
    std::memcpy(&unit.lodBias, &states[D3DSAMP_MIPMAPLODBIAS], sizeof unit.lodBias);
    unit.mostDetailedLevel = states[D3DSAMP_MAXMIPLEVEL];
    unit.srgb = states[D3DSAMP_SRGBTEXTURE] != 0;
    unit.read = texelRead(unit.images.front()->format(), unit.srgb);
    const DWORD border = states[D3DSAMP_BORDERCOLOR];
    unit.border = {float(border >> 16 & 0xFF) / 255.0f, float(border >> 8 & 0xFF) / 255.0f,
                   float(border & 0xFF) / 255.0f, float(border >> 24) / 255.0f};
}

void TextureSampler::sample(std::uint32_t stage, TexldVariant variant, const LaneRegister& in, LaneRegister& result)
{
    const auto& coordinates = in.value;
    auto& out = result.value;
    const SamplerUnit* unit = stage < units_.size() ? &units_[stage] : nullptr;
    if (!unit || unit->levels == 0) {
        for (int lane = 0; lane < kQuadLanes; ++lane) {
            out[0][lane] = out[1][lane] = out[2][lane] = 0.0f;
            out[3][lane] = 1.0f;
        }
        return;
    }
    float c[3][kQuadLanes];
    for (int lane = 0; lane < kQuadLanes; ++lane) {
        const float scale = variant == TexldVariant::Projected ? 1.0f / coordinates[3][lane] : 1.0f;
        for (int i = 0; i < 3; ++i)
            c[i][lane] = coordinates[i][lane] * scale;
    }
    float u[kQuadLanes], v[kQuadLanes];
    UINT faces[kQuadLanes] = {0, 0, 0, 0};
    float lod;
    if (unit->cube) {
        // The level of detail comes from all four lanes projected onto the first lane's face.
        const UINT face = cubeFace(c[0][0], c[1][0], c[2][0]).face;
        for (int lane = 0; lane < kQuadLanes; ++lane) {
            const FaceCoordinates projected = onFace(face, c[0][lane], c[1][lane], c[2][lane]);
            u[lane] = projected.u;
            v[lane] = projected.v;
        }
        lod = quadLod(*unit, u, v);
        for (int lane = 0; lane < kQuadLanes; ++lane) {
            const FaceCoordinates own = cubeFace(c[0][lane], c[1][lane], c[2][lane]);
            faces[lane] = own.face;
            u[lane] = own.u;
            v[lane] = own.v;
        }
    } else {
        for (int lane = 0; lane < kQuadLanes; ++lane) {
            u[lane] = c[0][lane];
            v[lane] = c[1][lane];
        }
        lod = quadLod(*unit, u, v);
    }
    lod += unit->lodBias;
    float lods[kQuadLanes];
    for (int lane = 0; lane < kQuadLanes; ++lane)
        lods[lane] = variant == TexldVariant::Biased ? lod + coordinates[3][lane] : lod;
    if (unit->read == readBgra8<false>)
        sampleLanes<readBgra8<false>>(*unit, faces, u, v, lods, out);
    else if (unit->read == readBgra8<true>)
        sampleLanes<readBgra8<true>>(*unit, faces, u, v, lods, out);
    else if (unit->read == readAny<true>)
        sampleLanes<readAny<true>>(*unit, faces, u, v, lods, out);
    else
        sampleLanes<readAny<false>>(*unit, faces, u, v, lods, out);
}

}
