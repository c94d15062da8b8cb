// gl-scene SCENE OUT: runs a scene script on OpenGL (llvmpipe) with GLSL files for the token files, as an oracle
// for the software Direct3D 9 device: the same conventions, the same output.
#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include "tools/glscene/GlContext.h"
#include "tools/scene/SceneOutput.h"
#include "tools/scene/SceneScript.h"

#include <array>
#include <cstring>
#include <iostream>
#include <map>
#include <string>

#ifndef GL_TEXTURE_SRGB_DECODE_EXT
// The guard tests one token of the group and takes it to stand for all three, so a header that
// already has them keeps its own values.
#define GL_TEXTURE_SRGB_DECODE_EXT 0x8A48
#define GL_DECODE_EXT 0x8A49
#define GL_SKIP_DECODE_EXT 0x8A4A
#endif
#ifndef GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT
#define GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT 0x8C4D
#define GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT 0x8C4F
#endif

namespace {

constexpr const char* kUsage = "usage: gl-scene SCENE OUT\n";
using scene::kRefused;
using scene::kSyntax;
using scene::kUnreadable;
// Sizes the sampler state table and the sampler objects, and bounds the stages that
// applySamplers() binds.
constexpr UINT kStages = 16;

// How a Direct3D 9 format lives in OpenGL.
struct GlFormat {
    // The sized storage format. It is also what glCompressedTexSubImage2D gets for compressed
    // data, where format and type stay 0.
    GLenum internal;
    GLenum format;
    GLenum type;  // 0 for compressed
    std::uint32_t bytes;  // per texel, or per 4x4 block
    bool compressed;
};

// Returns false for a format outside this list, and callers turn that into a refusal. With
// `texture` set, A8R8G8B8 gets sRGB storage, so that applySamplers() can switch decoding on or off
// for each stage; a render target gets plain GL_RGBA8.
bool glFormat(D3DFORMAT format, bool texture, GlFormat& out)
{
    switch (format) {
    // GL_BGRA with unsigned bytes is the memory order of A8R8G8B8 (blue first, alpha last), so
    // file bytes go in and pixels come out without swapping.
    case D3DFMT_A8R8G8B8: out = {GLenum(texture ? GL_SRGB8_ALPHA8 : GL_RGBA8), GL_BGRA, GL_UNSIGNED_BYTE, 4, false}; return true;
    case D3DFMT_R5G6B5: out = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, false}; return true;
    case D3DFMT_A4R4G4B4: out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, false}; return true;
    case D3DFMT_G16R16F: out = {GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, false}; return true;
    case D3DFMT_A16B16G16R16F: out = {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false}; return true;
    case D3DFMT_R32F: out = {GL_R32F, GL_RED, GL_FLOAT, 4, false}; return true;
    case D3DFMT_G32R32F: out = {GL_RG32F, GL_RG, GL_FLOAT, 8, false}; return true;
    case D3DFMT_A32B32G32R32F: out = {GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false}; return true;
    case D3DFMT_DXT1: out = {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 0, 0, 8, true}; return true;
    case D3DFMT_DXT5: out = {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, 0, 16, true}; return true;
    default: return false;
    }
}

// The table is indexed by the D3DCMP value, which runs from 1 to 8. Entry 0 only fills the gap,
// and it and anything above 8 mean GL_ALWAYS.
GLenum glCompare(DWORD f)
{
    static const GLenum table[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL,
                                   GL_GEQUAL, GL_ALWAYS};
    return f <= 8 ? table[f] : GL_ALWAYS;
}

// Indexed by the D3DSTENCILOP value, 1 to 8. The saturating operations (4 and 5) are OpenGL's
// plain GL_INCR and GL_DECR, which clamp; the plain Direct3D ones (7 and 8) are the wrapping pair.
// Anything else keeps the stencil value.
GLenum glStencilOp(DWORD op)
{
    static const GLenum table[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT,
                                   GL_INCR_WRAP, GL_DECR_WRAP};
    return op <= 8 ? table[op] : GL_KEEP;
}

// Indexed by the D3DBLEND value: 5, source alpha, gives GL_SRC_ALPHA. Entry 0 and factors above 10
// become GL_ZERO.
GLenum glBlend(DWORD factor)
{
    static const GLenum table[] = {GL_ZERO, GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
                                   GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR,
                                   GL_ONE_MINUS_DST_COLOR};
    return factor <= 10 ? table[factor] : GL_ZERO;
}

// Modes without a case of their own, clamp and an unset 0 among them, end as GL_CLAMP_TO_EDGE.
GLenum glAddress(DWORD mode)
{
    switch (mode) {
    case D3DTADDRESS_WRAP: return GL_REPEAT;
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case 5: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_CLAMP_TO_EDGE;
    }
}

// OpenGL packs Direct3D's two filters into one value. Linear min with point mip gives
// GL_LINEAR_MIPMAP_NEAREST. A min filter other than linear counts as nearest, and a mip filter
// other than none or point counts as linear.
GLenum glMinFilter(DWORD min, DWORD mip)
{
    const bool linear = min == D3DTEXF_LINEAR;
    if (mip == D3DTEXF_NONE)
        return linear ? GL_LINEAR : GL_NEAREST;
    if (mip == D3DTEXF_POINT)
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

// A texture loaded for one stage. The target is kept because binding, sampling and attaching it as
// a render target all differ between 2D and cube textures.
struct Texture {
    GLuint name = 0;
    GLenum target = GL_TEXTURE_2D;
    D3DFORMAT format = D3DFMT_UNKNOWN;
};

// Plays the script on the current OpenGL context. State lines are only stored; each draw turns the
// stored state into OpenGL calls, so their order before a draw does not matter. Shaders, buffers,
// textures and target changes take effect on their own line, which lets a bad one fail there.
// After a failed call, status_ and message_ say why.
class GlRunner {
public:
    // Fills the arrays with the values a new Direct3D 9 device has, so a scene names only the
    // states it changes. It makes no OpenGL call; start() does that part.
    explicit GlRunner(const scene::Script& script) : script_(script)
    {
        renderStates_.fill(0);
        renderStates_[D3DRS_ZWRITEENABLE] = 1;
        renderStates_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
        renderStates_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
        renderStates_[D3DRS_CULLMODE] = D3DCULL_CCW;
        renderStates_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
        renderStates_[D3DRS_FILLMODE] = D3DFILL_SOLID;
        for (DWORD s : {D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_CCW_STENCILFAIL,
                        D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS})
            renderStates_[s] = D3DSTENCILOP_KEEP;
        renderStates_[D3DRS_STENCILFUNC] = renderStates_[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
        renderStates_[D3DRS_STENCILMASK] = renderStates_[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
        renderStates_[D3DRS_COLORWRITEENABLE] = 0xF;
        for (auto& stage : samplerStates_) {
            stage.fill(0);
            stage[D3DSAMP_ADDRESSU] = stage[D3DSAMP_ADDRESSV] = stage[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
            stage[D3DSAMP_MAGFILTER] = stage[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        }
        vertexConstants_.fill(0.0f);
        pixelConstants_.fill(0.0f);
    }

    bool run(std::string& failure, int& status);
    bool readTarget(std::vector<std::uint8_t>& rows);
    // Needs a script whose first line holds a Target; std::get throws on another kind of line. The
    // reference points into the script, which must outlive its use.
    const scene::Target& target() const { return std::get<scene::Target>(script_.lines.front().call); }

private:
    // Returns false in every case, so that a caller can record the failure and leave in one
    // statement.
    bool refuse(const char* call)
    {
        status_ = kRefused;
        message_ = std::string(call) + " failed";
        return false;
    }
    // Failures to read get another exit status than refused calls. The message is already set on
    // false, so callers just return.
    bool read(const std::string& path, std::vector<std::uint8_t>& bytes)
    {
        if (scene::readFile(path, bytes))
            return true;
        status_ = kUnreadable;
        message_ = "cannot read " + path;
        return false;
    }

    bool start(const scene::Target& t);
    // run() sends the first line to start() instead. This overload is there because std::visit
    // needs one for each kind of line, and a Target further down would change nothing.
    bool perform(const scene::Target&) { return true; }
    bool perform(const scene::Clear& c);
    bool perform(const scene::ShaderFile& s);
    bool perform(const scene::Declaration& d)
    {
        // Only stored here: the elements are checked against the streams in bindVertices(), so the
        // declaration may come before its streams.
        declaration_ = d.elements;
        return true;
    }
    bool perform(const scene::Stream& s);
    bool perform(const scene::Indices& i);
    bool perform(const scene::TextureData& t);
    bool perform(const scene::RenderTarget& r);
    bool perform(const scene::RenderState& r)
    {
        // The bound is the size of the array, not a list of known states. A state that the apply
        // methods do not read is accepted and has no effect.
        if (r.state >= renderStates_.size())
            return refuse("SetRenderState");
        renderStates_[r.state] = r.value;
        return true;
    }
    bool perform(const scene::SamplerState& s)
    {
        // Sampler states are numbered from 1, and 14 is the length of the row, so this check also
        // keeps the write below in range.
        if (s.stage >= kStages || s.state == 0 || s.state >= 14)
            return refuse("SetSamplerState");
        samplerStates_[s.stage][s.state] = s.value;
        return true;
    }
    bool perform(const scene::Constant& c)
    {
        float* file = c.pixel ? pixelConstants_.data() : vertexConstants_.data();
        // These counts must match the sizes of vertexConstants_ and pixelConstants_, because the
        // copy below relies on them.
        const UINT count = c.pixel ? 224 : 256;
        if (c.reg >= count)
            return refuse(c.pixel ? "SetPixelShaderConstantF" : "SetVertexShaderConstantF");
        // A register is four floats: register 10 fills floats 40 to 43. The values reach the
        // program at the next draw.
        std::memcpy(file + c.reg * 4, c.value.data(), sizeof(float) * 4);
        return true;
    }
    bool perform(const scene::Viewport& v)
    {
        // Lasts until the next change of render target, which sets the viewport back to the whole
        // target.
        viewport_ = v.viewport;
        return true;
    }
    bool perform(const scene::Scissor& s)
    {
        scissor_ = s.rect;
        return true;
    }
    bool perform(const scene::Draw& d);

    bool program(GLuint& out);
    void applyStates();
    void applyStencil();
    void applySamplers();
    void uploadConstants(GLuint program, const char* name, const float* values);
    bool bindVertices(GLuint& vertexArray);
    void setTargetSize(UINT width, UINT height);

    const scene::Script& script_;
    int status_ = 0;
    std::string message_;
    std::array<DWORD, 256> renderStates_;
    std::array<std::array<DWORD, 14>, kStages> samplerStates_;
    std::array<float, 256 * 4> vertexConstants_;
    std::array<float, 224 * 4> pixelConstants_;
    std::string vertexSource_;
    std::string pixelSource_;
    // Keyed by the two source texts, vertex first. A pair that failed to build is kept as 0.
    std::map<std::pair<std::string, std::string>, GLuint> programs_;
    std::vector<D3DVERTEXELEMENT9> declaration_;
    std::map<UINT, std::pair<GLuint, UINT>> streams_;  // buffer, stride
    GLuint indexBuffer_ = 0;
    bool wideIndices_ = false;
    // Keyed by stage. One entry serves both sampling and rendering into the texture.
    std::map<UINT, Texture> textures_;
    std::array<GLuint, kStages> samplers_{};
    // The target that start() makes and readTarget() reads, whatever target the scene ends on.
    GLuint mainFramebuffer_ = 0;
    // Made at the first switch to a texture, then given new attachments at each later switch.
    GLuint textureFramebuffer_ = 0;
    // 0 when the scene has no depth buffer, and then depth and stencil tests stay off and clearing
    // them is refused. The main target and the texture targets share it.
    GLuint depthBuffer_ = 0;
    D3DVIEWPORT9 viewport_{};
    RECT scissor_{};
};

// Must run before any other line: the framebuffer, the sampler objects, the clip convention and
// the pixel packing that later calls count on are all set here. It leaves the main framebuffer
// bound.
bool GlRunner::start(const scene::Target& t)
{
    GlFormat format;
    if (!glFormat(t.format, false, format) || format.compressed)
        return refuse("CreateRenderTarget");
    GLuint colour = 0;
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, format.internal, GLsizei(t.width), GLsizei(t.height));
    glGenFramebuffers(1, &mainFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, mainFramebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    if (t.depth) {
        glGenRenderbuffers(1, &depthBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(t.width), GLsizei(t.height));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
        // Direct3D turns the depth test on by default only for a device that has a depth buffer,
        // so this cannot be set in the constructor.
        renderStates_[D3DRS_ZENABLE] = 1;
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return refuse("CreateRenderTarget");
    // Direct3D's conventions: y down, depth from 0 to 1, pixel centres at integer coordinates (the viewport is
    // moved by half a pixel for that).
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glGenSamplers(GLsizei(kStages), samplers_.data());
    // Files hold rows without padding. A row of 3 texels of 2 bytes is 6 bytes, and OpenGL's
    // default alignment of 4 would step 8 and shear the image.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    setTargetSize(t.width, t.height);
    return true;
}

// Used at the start and at each target change, since Direct3D resets both the viewport and the
// scissor rectangle to the full size of a new target.
void GlRunner::setTargetSize(UINT width, UINT height)
{
    viewport_ = {0, 0, width, height, 0.0f, 1.0f};
    scissor_ = {0, 0, LONG(width), LONG(height)};
}

bool GlRunner::perform(const scene::Clear& c)
{
    // In OpenGL the scissor and the write masks limit glClear too, so what the last draw left must
    // be opened first. applyStates() sets them again before the next draw.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    GLbitfield mask = 0;
    if (c.flags & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        // The colour is packed as alpha, red, green, blue from the top byte down: 0xFF800000
        // becomes red 128/255 and alpha 1.
        glClearColor(float(c.colour >> 16 & 0xFF) / 255.0f, float(c.colour >> 8 & 0xFF) / 255.0f,
                     float(c.colour & 0xFF) / 255.0f, float(c.colour >> 24) / 255.0f);
    }
    if (c.flags & D3DCLEAR_ZBUFFER) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glClearDepthf(c.z);
    }
    if (c.flags & D3DCLEAR_STENCIL) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glClearStencil(GLint(c.stencil & 0xFF));
    }
    // Checked before glClear, so a refused call clears nothing, not even the colour.
    if ((mask & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)) && !depthBuffer_)
        return refuse("Clear");
    glClear(mask);
    return true;
}

bool GlRunner::perform(const scene::ShaderFile& s)
{
    std::vector<std::uint8_t> bytes;
    if (!read(s.file, bytes))
        return false;
    (s.pixel ? pixelSource_ : vertexSource_).assign(bytes.begin(), bytes.end());
    // Only the success of the build matters here; the program itself stays in programs_ for the
    // draw to find. Nothing is built until both sources are there, because the cache holds linked
    // pairs.
    GLuint unused;
    // Compile now so that a bad file fails on its own line.
    if (!vertexSource_.empty() && !pixelSource_.empty() && !program(unused))
        return refuse(s.pixel ? "CreatePixelShader" : "CreateVertexShader");
    return true;
}

// Returns 0 on failure, a name OpenGL never gives to a shader. The compiler's log goes to standard
// error, cut to the buffer's size.
GLuint compile(GLenum kind, const std::string& source)
{
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::cerr << "gl-scene: " << log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Gives the linked program for the current pair of sources, building it on first use. Draws that
// switch back and forth between shaders therefore compile each pair once.
bool GlRunner::program(GLuint& out)
{
    const auto key = std::make_pair(vertexSource_, pixelSource_);
    const auto found = programs_.find(key);
    if (found != programs_.end()) {
        out = found->second;
        // A cached 0 is a pair that failed before: it fails again without a second compile or a
        // second log.
        return out != 0;
    }
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource_);
    const GLuint pixel = compile(GL_FRAGMENT_SHADER, pixelSource_);
    GLuint linked = 0;
    if (vertex && pixel) {
        linked = glCreateProgram();
        glAttachShader(linked, vertex);
        glAttachShader(linked, pixel);
        glLinkProgram(linked);
        GLint ok = 0;
        glGetProgramiv(linked, GL_LINK_STATUS, &ok);
        if (!ok) {
            glDeleteProgram(linked);
            linked = 0;
        }
    }
    // The linked program keeps attached shaders alive, so they are only marked for deletion here.
    // Deleting 0, after a failed compile, does nothing.
    glDeleteShader(vertex);
    glDeleteShader(pixel);
    programs_[key] = linked;
    out = linked;
    return linked != 0;
}

bool GlRunner::perform(const scene::Stream& s)
{
    std::vector<std::uint8_t> bytes;
    if (!read(s.file, bytes))
        return false;
    // A new number gets an entry with buffer 0, which the next line takes as the sign to create
    // one. Loading the same stream again reuses the buffer and replaces its contents.
    auto& stream = streams_[s.number];
    if (!stream.first)
        glGenBuffers(1, &stream.first);
    glBindBuffer(GL_ARRAY_BUFFER, stream.first);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes.size()), bytes.data(), GL_STATIC_DRAW);
    stream.second = s.stride;
    return true;
}

bool GlRunner::perform(const scene::Indices& i)
{
    std::vector<std::uint8_t> bytes;
    if (!read(i.file, bytes))
        return false;
    if (!indexBuffer_)
        glGenBuffers(1, &indexBuffer_);
    // The GL_ELEMENT_ARRAY_BUFFER binding belongs to a vertex array, and none is bound between
    // draws. The copy target uploads without one, and bindVertices() makes the real binding.
    glBindBuffer(GL_COPY_WRITE_BUFFER, indexBuffer_);
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(bytes.size()), bytes.data(), GL_STATIC_DRAW);
    wideIndices_ = i.wide;
    return true;
}

bool GlRunner::perform(const scene::TextureData& t)
{
    std::vector<std::uint8_t> bytes;
    if (!read(t.file, bytes))
        return false;
    GlFormat format;
    // The height of a cube texture is not looked at, as its faces are square and take the width
    // for both sides.
    if (!glFormat(t.format, true, format) || t.width == 0 || (!t.cube && t.height == 0))
        return refuse(t.cube ? "CreateCubeTexture" : "CreateTexture");
    const UINT height = t.cube ? t.width : t.height;
    // Counts the levels down to 1x1: for 256 the shift first gives 0 at 9, so there are 9 levels,
    // 256 to 1.
    UINT full = 1;
    while ((std::max(t.width, height) >> full) != 0)
        ++full;
    // 0 asks for the whole chain, as in Direct3D. A larger count is cut to it, because
    // glTexStorage2D rejects more levels than the size allows.
    const UINT levels = t.levels == 0 ? full : std::min(t.levels, full);
    Texture& texture = textures_[t.stage];
    // Storage made by glTexStorage2D cannot be resized or change format, so loading a stage again
    // needs a new texture object.
    if (texture.name)
        glDeleteTextures(1, &texture.name);
    texture.target = t.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    texture.format = t.format;
    glGenTextures(1, &texture.name);
    glBindTexture(texture.target, texture.name);
    glTexStorage2D(texture.target, GLsizei(levels), format.internal, GLsizei(t.width), GLsizei(height));
    glTexParameteri(texture.target, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
    if (t.format == D3DFMT_R32F || t.format == D3DFMT_G32R32F || t.format == D3DFMT_G16R16F) {
        // Direct3D reads the channels these formats lack as 1.
        if (t.format == D3DFMT_R32F)
            glTexParameteri(texture.target, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        // OpenGL would read 0 for a missing blue. Green is replaced for R32F only, since the
        // two-channel formats have their own.
        glTexParameteri(texture.target, GL_TEXTURE_SWIZZLE_B, GL_ONE);
        glTexParameteri(texture.target, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    // The file holds the faces one after another, each with its levels from largest to smallest,
    // without padding. `at` runs through all of it, and bytes left over at the end are ignored.
    std::size_t at = 0;
    for (UINT face = 0; face < (t.cube ? 6U : 1U); ++face) {
        // OpenGL numbers its face targets +X, -X, +Y, -Y, +Z, -Z, the same order as Direct3D's
        // faces, so adding the index is enough.
        const GLenum target = t.cube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GL_TEXTURE_2D;
        for (UINT level = 0; level < levels; ++level) {
            const UINT w = std::max(1U, t.width >> level);
            const UINT h = std::max(1U, height >> level);
            // Compressed levels are counted in whole 4x4 blocks: a 6x6 DXT1 level takes 2 x 2
            // blocks of 8 bytes, 32 in all, and a 1x1 level still takes one block.
            const std::size_t size = format.compressed ? std::size_t((w + 3) / 4) * ((h + 3) / 4) * format.bytes
                                                       : std::size_t(w) * h * format.bytes;
            // Checked before each upload, so OpenGL never reads past the end of the buffer.
            if (at + size > bytes.size()) {
                status_ = kUnreadable;
                message_ = "cannot read " + t.file + ": too short";
                return false;
            }
            if (format.compressed)
                glCompressedTexSubImage2D(target, GLint(level), 0, 0, GLsizei(w), GLsizei(h), format.internal,
                                          GLsizei(size), bytes.data() + at);
            else
                glTexSubImage2D(target, GLint(level), 0, 0, GLsizei(w), GLsizei(h), format.format, format.type,
                                bytes.data() + at);
            at += size;
        }
    }
    return true;
}

bool GlRunner::perform(const scene::RenderTarget& r)
{
    if (r.main) {
        glBindFramebuffer(GL_FRAMEBUFFER, mainFramebuffer_);
        setTargetSize(target().width, target().height);
        return true;
    }
    const auto found = textures_.find(r.stage);
    if (found == textures_.end())
        return refuse("SetRenderTarget");
    const Texture& texture = found->second;
    if (!textureFramebuffer_)
        glGenFramebuffers(1, &textureFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, textureFramebuffer_);
    const GLenum face = texture.target == GL_TEXTURE_CUBE_MAP ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + r.face)
                                                              : GL_TEXTURE_2D;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, face, texture.name, GLint(r.level));
    // Attached again at each switch. With no depth buffer the name is 0, which leaves the
    // attachment empty.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
    // This also stops formats that cannot be drawn to, such as the compressed ones.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return refuse("SetRenderTarget");
    GLint width = 0, height = 0;
    // The size is asked of OpenGL because Texture does not keep it, and it must be that of the
    // chosen level: level 2 of a 256 wide texture gives a viewport 64 wide. The query reads the
    // bound texture.
    glBindTexture(texture.target, texture.name);
    glGetTexLevelParameteriv(face, GLint(r.level), GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(face, GLint(r.level), GL_TEXTURE_HEIGHT, &height);
    setTargetSize(UINT(width), UINT(height));
    return true;
}

// Called from applyStates() for each draw. Reference and masks are cut to the 8 bits the buffer
// has.
void GlRunner::applyStencil()
{
    const auto& rs = renderStates_;
    if (!rs[D3DRS_STENCILENABLE] || !depthBuffer_) {
        // The write mask can stay as it was: with the test off nothing writes stencil, and a clear
        // sets its own mask.
        glDisable(GL_STENCIL_TEST);
        return;
    }
    glEnable(GL_STENCIL_TEST);
    const GLint ref = GLint(rs[D3DRS_STENCILREF] & 0xFF);
    const GLuint mask = rs[D3DRS_STENCILMASK] & 0xFF;
    const bool twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
    // Clockwise triangles are the front faces.
    glStencilFuncSeparate(GL_FRONT, glCompare(rs[D3DRS_STENCILFUNC]), ref, mask);
    glStencilOpSeparate(GL_FRONT, glStencilOp(rs[D3DRS_STENCILFAIL]), glStencilOp(rs[D3DRS_STENCILZFAIL]),
                        glStencilOp(rs[D3DRS_STENCILPASS]));
    // Without two-sided mode counter-clockwise triangles follow the same states as clockwise ones.
    // With it they take the CCW set, while reference and masks remain common to both.
    const DWORD backFunction = twoSided ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC;
    glStencilFuncSeparate(GL_BACK, glCompare(rs[backFunction]), ref, mask);
    glStencilOpSeparate(GL_BACK, glStencilOp(rs[twoSided ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                        glStencilOp(rs[twoSided ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                        glStencilOp(rs[twoSided ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
    glStencilMask(rs[D3DRS_STENCILWRITEMASK] & 0xFF);
}

// Sends the whole stored state before each draw, without comparing it with the last one. That is
// why clears and target changes may leave OpenGL's state as they like.
void GlRunner::applyStates()
{
    const auto& rs = renderStates_;
    // Direct3D puts the first pixel's centre at 0, OpenGL at 0.5. With X = 0, the left edge of
    // clip space lands on 0.5, so a vertex meets the same pixel centre in both. The indexed call
    // is used because glViewport takes whole numbers only.
    glViewportIndexedf(0, float(viewport_.X) + 0.5f, float(viewport_.Y) + 0.5f, float(viewport_.Width),
                       float(viewport_.Height));
    glDepthRangef(viewport_.MinZ, viewport_.MaxZ);
    // Direct3D draws nothing outside the viewport, wherever the guard band lets triangles reach.
    glEnable(GL_SCISSOR_TEST);
    // The viewport is cut with the scissor rectangle when that test is on: a viewport from 0 to
    // 640 and a scissor from 100 to 200 leave 100 to 200.
    LONG left = LONG(viewport_.X), top = LONG(viewport_.Y);
    LONG right = left + LONG(viewport_.Width), bottom = top + LONG(viewport_.Height);
    if (rs[D3DRS_SCISSORTESTENABLE]) {
        left = std::max(left, scissor_.left);
        top = std::max(top, scissor_.top);
        right = std::min(right, scissor_.right);
        bottom = std::min(bottom, scissor_.bottom);
    }
    // Rectangles that do not meet give a negative size, which OpenGL rejects as an error. A size
    // of 0 draws nothing, as wanted. The top needs no flipping, since row 0 is the top of the
    // image here.
    glScissor(left, top, std::max<LONG>(0, right - left), std::max<LONG>(0, bottom - top));
    // With the test off OpenGL writes no depth either, whatever the mask below says.
    const bool depth = rs[D3DRS_ZENABLE] != 0 && depthBuffer_;
    if (depth)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthFunc(glCompare(rs[D3DRS_ZFUNC]));
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    applyStencil();
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(glBlend(rs[D3DRS_SRCBLEND]), glBlend(rs[D3DRS_DESTBLEND]));
    } else {
        glDisable(GL_BLEND);
    }
    const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    // The mask has red in bit 0, then green, blue and alpha: 0x7 writes the colours and keeps the
    // target's alpha.
    glColorMask(mask & 1, mask >> 1 & 1, mask >> 2 & 1, mask >> 3 & 1);
    // Clockwise triangles on the screen are the front faces (the upper-left origin already turns OpenGL's winding
    // the screen's way).
    glFrontFace(GL_CW);
    if (rs[D3DRS_CULLMODE] == D3DCULL_CW || rs[D3DRS_CULLMODE] == D3DCULL_CCW) {
        glEnable(GL_CULL_FACE);
        // Direct3D names the winding to drop, OpenGL the face. As clockwise is the front,
        // D3DCULL_CW drops the front faces.
        glCullFace(rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
    glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
}

// Binds each stage's texture and sampler to the texture unit of the same number. No sampler
// uniform is set here, so the GLSL has to name its units itself.
void GlRunner::applySamplers()
{
    for (UINT stage = 0; stage < kStages; ++stage) {
        const auto found = textures_.find(stage);
        glActiveTexture(GL_TEXTURE0 + stage);
        if (found == textures_.end()) {
            // Uploads bind on whichever unit is active, so an empty stage may still hold a 2D
            // texture that belongs to another.
            glBindTexture(GL_TEXTURE_2D, 0);
            continue;
        }
        const Texture& texture = found->second;
        const auto& ss = samplerStates_[stage];
        const GLuint sampler = samplers_[stage];
        glBindTexture(texture.target, texture.name);
        // A bound sampler object takes the place of the texture's own filter and wrap settings, so
        // these follow the stage as in Direct3D.
        glBindSampler(stage, sampler);
        const bool cube = texture.target == GL_TEXTURE_CUBE_MAP;
        // Cube textures ignore the address states and are clamped in all three directions.
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(cube ? GL_CLAMP_TO_EDGE : glAddress(ss[D3DSAMP_ADDRESSU])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(cube ? GL_CLAMP_TO_EDGE : glAddress(ss[D3DSAMP_ADDRESSV])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(cube ? GL_CLAMP_TO_EDGE : glAddress(ss[D3DSAMP_ADDRESSW])));
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                            ss[D3DSAMP_MAGFILTER] == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                            GLint(glMinFilter(ss[D3DSAMP_MINFILTER], ss[D3DSAMP_MIPFILTER])));
        float bias;
        // The state carries the bits of a float in a DWORD: 0x3F800000 is a bias of 1.0. A plain
        // conversion would turn it into a huge number.
        std::memcpy(&bias, &ss[D3DSAMP_MIPMAPLODBIAS], sizeof bias);
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, bias);
        // Direct3D's "max" level is the most detailed one allowed, which is the lowest LOD in
        // OpenGL: a value of 2 keeps levels 0 and 1 out of use.
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(ss[D3DSAMP_MAXMIPLEVEL]));
        const DWORD border = ss[D3DSAMP_BORDERCOLOR];
        const float colour[4] = {float(border >> 16 & 0xFF) / 255.0f, float(border >> 8 & 0xFF) / 255.0f,
                                 float(border & 0xFF) / 255.0f, float(border >> 24) / 255.0f};
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, colour);
        // The sRGB textures are decoded by default. Skipping returns the stored values, which
        // Direct3D does unless the stage asks for sRGB.
        glSamplerParameteri(sampler, GL_TEXTURE_SRGB_DECODE_EXT,
                            ss[D3DSAMP_SRGBTEXTURE] ? GL_DECODE_EXT : GL_SKIP_DECODE_EXT);
    }
}

// Sets the uniform array `name` (vec4s) from the constant file, as far as the program declares it.
void GlRunner::uploadConstants(GLuint program, const char* name, const float* values)
{
    GLint uniforms = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    const std::string element = std::string(name) + "[0]";
    for (GLint i = 0; i < uniforms; ++i) {
        char found[64] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), sizeof found, nullptr, &size, &type, found);
        // An active array is listed as "vc[0]", a single vec4 as "vc". `size` is the length the
        // linked program reports, and it must not exceed the constant file, 256 registers for
        // vertices and 224 for pixels. glUniform4fv writes to the program in use, so glUseProgram
        // has to come first.
        if (element == found || std::string(name) == found)
            glUniform4fv(glGetUniformLocation(program, name), size, values);
    }
}

// Builds a vertex array for one draw from the declaration and the streams. It is created before
// anything can fail, so the caller must delete it after a false result too.
bool GlRunner::bindVertices(GLuint& vertexArray)
{
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    for (const D3DVERTEXELEMENT9& e : declaration_) {
        const auto stream = streams_.find(e.Stream);
        if (stream == streams_.end())
            return false;
        glBindBuffer(GL_ARRAY_BUFFER, stream->second.first);
        // The usage index alone picks the attribute location; the usage itself is not read. Shader
        // inputs need matching locations, and elements that share an index overwrite each other.
        const GLuint index = e.UsageIndex;
        const auto offset = reinterpret_cast<const void*>(std::uintptr_t(e.Offset));
        const auto stride = GLsizei(stream->second.second);
        glEnableVertexAttribArray(index);
        switch (e.Type) {
        case D3DDECLTYPE_FLOAT1:
        case D3DDECLTYPE_FLOAT2:
        case D3DDECLTYPE_FLOAT3:
        // FLOAT1 to FLOAT4 are numbered 0 to 3, so the type plus one is the number of components:
        // FLOAT3 is 2 and gives 3.
        case D3DDECLTYPE_FLOAT4: glVertexAttribPointer(index, e.Type + 1, GL_FLOAT, GL_FALSE, stride, offset); break;
        case D3DDECLTYPE_UBYTE4N: glVertexAttribPointer(index, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset); break;
        case D3DDECLTYPE_UBYTE4: glVertexAttribPointer(index, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, offset); break;
        // A D3DCOLOR lies in memory as blue, green, red, alpha. GL_BGRA puts red back in x, and
        // OpenGL accepts that order only for normalized data.
        case D3DDECLTYPE_D3DCOLOR: glVertexAttribPointer(index, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset); break;
        case D3DDECLTYPE_FLOAT16_2: glVertexAttribPointer(index, 2, GL_HALF_FLOAT, GL_FALSE, stride, offset); break;
        case D3DDECLTYPE_FLOAT16_4: glVertexAttribPointer(index, 4, GL_HALF_FLOAT, GL_FALSE, stride, offset); break;
        default: return false;
        }
    }
    // Recorded in the vertex array, so it has to follow glBindVertexArray. Draws are always
    // indexed, and one without an index buffer fails.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    return indexBuffer_ != 0;
}

// Brings the stored state together: program, constants, states, samplers, then vertices. A failure
// in any of them is reported as a failed draw.
bool GlRunner::perform(const scene::Draw& d)
{
    GLuint linked = 0;
    if (vertexSource_.empty() || pixelSource_.empty() || !program(linked))
        return refuse("DrawIndexedPrimitive");
    glUseProgram(linked);
    uploadConstants(linked, "vc", vertexConstants_.data());
    uploadConstants(linked, "pc", pixelConstants_.data());
    applyStates();
    applySamplers();
    GLuint vertexArray = 0;
    const bool bound = bindVertices(vertexArray);
    if (bound) {
        const std::uintptr_t size = wideIndices_ ? 4 : 2;
        // `count` is in triangles and `first` in indices, while OpenGL wants a byte offset: first
        // = 6 with 16-bit indices starts at byte 12.
        glDrawElements(GL_TRIANGLES, GLsizei(d.count * 3), wideIndices_ ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(d.first * size));
    }
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vertexArray);
    // OpenGL keeps an error until it is asked for, so one raised by an earlier upload or clear
    // also comes out at this draw.
    return bound && glGetError() == GL_NO_ERROR ? true : refuse("DrawIndexedPrimitive");
}

// Stops at the first line that fails and reports its number. Each false result relies on status_
// and message_ having been set by the call that failed.
bool GlRunner::run(std::string& failure, int& status)
{
    for (const scene::Line& line : script_.lines) {
        // The first line is told apart by its address and sets up the target; for the rest, the
        // type of the call chooses the perform() overload.
        const bool done = &line == &script_.lines.front()
                              ? start(target())
                              : std::visit([this](const auto& call) { return perform(call); }, line.call);
        if (!done) {
            failure = "line " + std::to_string(line.number) + ": " + message_;
            status = status_;
            return false;
        }
    }
    return true;
}

// Call only after run() succeeded: start() has then accepted the format, which is why the result
// of glFormat is not checked here.
bool GlRunner::readTarget(std::vector<std::uint8_t>& rows)
{
    const scene::Target& t = target();
    GlFormat format;
    glFormat(t.format, false, format);
    rows.resize(std::size_t(t.width) * t.height * format.bytes);
    // The scene may have ended on a texture target, so the main one is bound for reading.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mainFramebuffer_);
    // Rows come out without padding and top row first, because the clip control set in start()
    // stores the top of the image in row 0.
    glReadPixels(0, 0, GLsizei(t.width), GLsizei(t.height), format.format, format.type, rows.data());
    return glGetError() == GL_NO_ERROR;
}

}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << kUsage;
        return kSyntax;
    }
    scene::Script script;
    std::string error;
    if (const int status = scene::loadScript(argv[1], "gl-scene", script, error); status != 0) {
        std::cerr << error << "\n";
        return status;
    }
    // Opened after the script has loaded, so a faulty script is reported without needing OpenGL,
    // and before the runner makes its first call.
    glscene::GlContext context;
    if (!context.open(error)) {
        std::cerr << "gl-scene: " << error << "\n";
        return 4;
    }
    GlRunner runner(script);
    int status = 0;
    if (!runner.run(error, status)) {
        std::cerr << error << "\n";
        return status;
    }
    std::vector<std::uint8_t> rows;
    const scene::Target& t = runner.target();
    // A failed read of the pixels and a failed write of the file give the same message and status.
    if (!runner.readTarget(rows) || !scene::writeTarget(argv[2], t.format, t.width, t.height, rows)) {
        std::cerr << "gl-scene: cannot write " << argv[2] << "\n";
        return kUnreadable;
    }
    return 0;
}
