// d3d9sw-scene SCENE OUT: runs a scene script against the software Direct3D 9 device and writes the target.
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/Formats.h"
#include "platform/d3d9/shader/ShaderMachine.h"
#include "tools/scene/SceneOutput.h"
#include "tools/scene/SceneScript.h"

#include <cstring>
#include <iostream>
#include <map>
#include <string>

namespace {

// Replays the parsed lines of a scene on one device and stops at the first that fails.
// SceneRunner::run builds the device and target from the first line and sends each later one to
// the perform overload for its type. Results of device calls go through call, which notes a
// failure in failure_ and answers false, so that steps chain with && and the rest of a line is
// skipped. Created objects stay in members until a later line replaces them or the runner ends.
// After EndScene, main reads the target's rows back and hands them to the writer.
constexpr const char* kUsage = "usage: d3d9sw-scene SCENE OUT\n";

using scene::kRefused;
using scene::kSyntax;
using scene::kUnreadable;

// Status 0 means that nothing has failed; any other value becomes the exit status of the program.
struct Failure {
    int status;
    std::string message;
};

// Owns one reference of a device object.
template <class T>
struct Ref {
    // Create calls write straight through the address of this pointer, so a Ref in use must be
    // reset first or its old reference would be lost.
    T* object = nullptr;
    Ref() = default;
    // A copy would release the same reference a second time.
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { reset(); }
    void reset()
    {
        if (object)
            object->Release();
        // Cleared so that a later reset, such as the one in the destructor, does not release
        // again.
        object = nullptr;
    }
};

class SceneRunner {
public:
    // Keeps a reference to the script, which must outlive the runner.
    explicit SceneRunner(const scene::Script& script) : script_(script) {}
    ~SceneRunner()
    {
        // These pointers are raw, each with one reference. The destructor body runs before the
        // members are destroyed, so the device still exists here.
        for (auto& [stage, texture] : textures_)
            texture->Release();
    }

    // Runs every line; false with `failure` set when one cannot be done.
    bool run(Failure& failure);
    bool readTarget(std::vector<std::uint8_t>& rows);
    // Needs a script with at least one line whose first call is a Target; std::get throws for
    // another kind.
    const scene::Target& target() const { return std::get<scene::Target>(script_.lines.front().call); }

private:
    // Notes the failure under the name of the device call and leaves failure_ alone on success.
    // The line number is added later, in run.
    bool call(HRESULT result, const char* name)
    {
        if (FAILED(result))
            failure_ = {kRefused, std::string(name) + " failed"};
        return SUCCEEDED(result);
    }
    bool read(const std::string& path, std::vector<std::uint8_t>& bytes)
    {
        if (!scene::readFile(path, bytes))
            failure_ = {kUnreadable, "cannot read " + path};
        // Works as the result of this read only because failure_ is still clear on entry: run
        // stops at the first failure, so no line starts with an old one.
        return failure_.status == 0;
    }

    bool start(const scene::Target& t);
    bool perform(const scene::Call& call);
    // The first line is handled by start and does not come here; a Target further down changes
    // nothing. The overload is also what std::visit picks for this alternative.
    bool perform(const scene::Target&) { return true; }
    bool perform(const scene::Clear& c);
    bool perform(const scene::ShaderFile& s);
    bool perform(const scene::Declaration& d);
    bool perform(const scene::Stream& s);
    bool perform(const scene::Indices& i);
    bool perform(const scene::TextureData& t);
    bool perform(const scene::RenderTarget& r);
    bool perform(const scene::RenderState& r)
    {
        return call(device_.object->SetRenderState(D3DRENDERSTATETYPE(r.state), r.value), "SetRenderState");
    }
    bool perform(const scene::SamplerState& s)
    {
        return call(device_.object->SetSamplerState(s.stage, D3DSAMPLERSTATETYPE(s.state), s.value),
                    "SetSamplerState");
    }
    bool perform(const scene::Constant& c)
    {
        // The count of 1 means one register, that is four floats.
        return c.pixel ? call(device_.object->SetPixelShaderConstantF(c.reg, c.value.data(), 1),
                              "SetPixelShaderConstantF")
                       : call(device_.object->SetVertexShaderConstantF(c.reg, c.value.data(), 1),
                              "SetVertexShaderConstantF");
    }
    bool perform(const scene::Viewport& v) { return call(device_.object->SetViewport(&v.viewport), "SetViewport"); }
    bool perform(const scene::Scissor& s) { return call(device_.object->SetScissorRect(&s.rect), "SetScissorRect"); }
    bool perform(const scene::Draw& d)
    {
        // The count is in triangles: a first index of 6 and a count of 2 read indices 6 to 11.
        return call(device_.object->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, d.vertices, d.first, d.count),
                    "DrawIndexedPrimitive");
    }
    bool upload(IDirect3DBaseTexture9* texture, const scene::TextureData& t, const std::vector<std::uint8_t>& bytes);
    bool uploadLevel(IDirect3DBaseTexture9* texture, const scene::TextureData& t, UINT face, UINT level,
                     const std::uint8_t* from);

    const scene::Script& script_;
    Failure failure_{0, {}};
    // Members are destroyed from the last to the first, so buffers, shaders and surfaces go before
    // the device, and the device before the Direct3D object. Keep that order when adding a member.
    Ref<IDirect3D9> direct3d_;
    Ref<IDirect3DDevice9> device_;
    Ref<IDirect3DSurface9> target_;
    Ref<IDirect3DSurface9> depth_;
    Ref<IDirect3DVertexShader9> vertexShader_;
    Ref<IDirect3DPixelShader9> pixelShader_;
    Ref<IDirect3DVertexDeclaration9> declaration_;
    // A Ref cannot be copied, so entries are made in place by operator[].
    std::map<UINT, Ref<IDirect3DVertexBuffer9>> streams_;
    Ref<IDirect3DIndexBuffer9> indices_;
    // One map holds plain and cube textures through their common base; the reference counts are
    // kept by hand in perform and in the destructor.
    std::map<UINT, IDirect3DBaseTexture9*> textures_;
};

bool SceneRunner::start(const scene::Target& t)
{
    direct3d_.object = Direct3DCreate9(D3D_SDK_VERSION);
    // Direct3DCreate9 answers with a pointer, so null is turned into an error code that call can
    // record.
    if (!direct3d_.object)
        return call(D3DERR_NOTAVAILABLE, "Direct3DCreate9");
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = t.width;
    parameters.BackBufferHeight = t.height;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = 1;
    // The chain stops at the first failure, so device_ is used only once it exists. The target is
    // a surface apart from the back buffer, and the last number passed for it makes it lockable,
    // which readTarget depends on.
    if (!call(direct3d_.object->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                             &parameters, &device_.object),
              "CreateDevice") ||
        !call(device_.object->CreateRenderTarget(t.width, t.height, t.format, D3DMULTISAMPLE_NONE, 0, 1,
                                                 &target_.object, nullptr),
              "CreateRenderTarget") ||
        !call(device_.object->SetRenderTarget(0, target_.object), "SetRenderTarget"))
        return false;
    if (t.depth && (!call(device_.object->CreateDepthStencilSurface(t.width, t.height, D3DFMT_D24S8,
                                                                    D3DMULTISAMPLE_NONE, 0, 0, &depth_.object,
                                                                    nullptr),
                          "CreateDepthStencilSurface") ||
                    !call(device_.object->SetDepthStencilSurface(depth_.object), "SetDepthStencilSurface")))
        return false;
    // No automatic depth buffer was asked for in the parameters, and Direct3D then starts with
    // depth testing off.
    if (t.depth && !call(device_.object->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE), "SetRenderState"))
        return false;
    return call(device_.object->BeginScene(), "BeginScene");
}

bool SceneRunner::perform(const scene::Clear& c)
{
    // With no rectangles given, the clear covers the whole viewport.
    return call(device_.object->Clear(0, nullptr, c.flags, c.colour, c.z, c.stencil), "Clear");
}

bool SceneRunner::perform(const scene::ShaderFile& s)
{
    std::vector<std::uint8_t> bytes;
    if (!read(s.file, bytes))
        return false;
    // The device reads a stream up to its end token, as Direct3D does: a file's stream is checked within its own
    // length first, so that a cut or lying one is refused instead of read past.
    const char* create = s.pixel ? "CreatePixelShader" : "CreateVertexShader";
    // Only whole tokens count: a file of 10 bytes gives 2 tokens and its last 2 bytes are dropped.
    // A file under 4 bytes gives none and is refused.
    std::vector<DWORD> tokens(bytes.size() / 4);
    if (tokens.empty())
        return call(D3DERR_INVALIDCALL, create);
    std::memcpy(tokens.data(), bytes.data(), tokens.size() * 4);
    d3d9sw::ShaderProgram program;
    std::string reason;
    // The parsed program serves this check alone; the device is given the raw tokens.
    if (!d3d9sw::readShader(tokens.data(), tokens.size(), program, reason))
        return call(D3DERR_INVALIDCALL, create);
    if (s.pixel) {
        pixelShader_.reset();
        return call(device_.object->CreatePixelShader(tokens.data(), &pixelShader_.object), "CreatePixelShader") &&
               call(device_.object->SetPixelShader(pixelShader_.object), "SetPixelShader");
    }
    vertexShader_.reset();
    return call(device_.object->CreateVertexShader(tokens.data(), &vertexShader_.object), "CreateVertexShader") &&
           call(device_.object->SetVertexShader(vertexShader_.object), "SetVertexShader");
}

bool SceneRunner::perform(const scene::Declaration& d)
{
    std::vector<D3DVERTEXELEMENT9> elements = d.elements;
    // Direct3D reads elements up to this end marker, so it goes onto a copy and the script's own
    // list stays as it was.
    elements.push_back(D3DDECL_END());
    declaration_.reset();
    return call(device_.object->CreateVertexDeclaration(elements.data(), &declaration_.object),
                "CreateVertexDeclaration") &&
           call(device_.object->SetVertexDeclaration(declaration_.object), "SetVertexDeclaration");
}

bool SceneRunner::perform(const scene::Stream& s)
{
    std::vector<std::uint8_t> bytes;
    if (!read(s.file, bytes))
        return false;
    // The first use of a stream number creates an empty Ref; a later use drops the earlier buffer
    // before its pointer is overwritten.
    Ref<IDirect3DVertexBuffer9>& buffer = streams_[s.number];
    buffer.reset();
    void* data = nullptr;
    // Zero offset and size lock the whole buffer. The comma expression puts the copy between Lock
    // and Unlock, so it runs only with a valid pointer.
    return call(device_.object->CreateVertexBuffer(UINT(bytes.size()), 0, 0, D3DPOOL_MANAGED, &buffer.object,
                                                   nullptr),
                "CreateVertexBuffer") &&
           call(buffer.object->Lock(0, 0, &data, 0), "Lock") &&
           (std::memcpy(data, bytes.data(), bytes.size()), call(buffer.object->Unlock(), "Unlock")) &&
           call(device_.object->SetStreamSource(s.number, buffer.object, 0, s.stride), "SetStreamSource");
}

bool SceneRunner::perform(const scene::Indices& i)
{
    std::vector<std::uint8_t> bytes;
    if (!read(i.file, bytes))
        return false;
    indices_.reset();
    void* data = nullptr;
    // The file's bytes are copied as they stand; the wide flag only tells the device whether to
    // read them as 32-bit or 16-bit indices.
    return call(device_.object->CreateIndexBuffer(UINT(bytes.size()), 0, i.wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                                  D3DPOOL_MANAGED, &indices_.object, nullptr),
                "CreateIndexBuffer") &&
           call(indices_.object->Lock(0, 0, &data, 0), "Lock") &&
           (std::memcpy(data, bytes.data(), bytes.size()), call(indices_.object->Unlock(), "Unlock")) &&
           call(device_.object->SetIndices(indices_.object), "SetIndices");
}

// Writes `rows` rows of `row` bytes into a locked rectangle.
void copyRows(const D3DLOCKED_RECT& locked, const std::uint8_t* from, std::uint64_t row, std::uint64_t rows)
{
    // The source is packed while the locked memory may have padding: with rows of 12 bytes and a
    // pitch of 16, row 2 is copied from offset 24 to offset 32.
    for (std::uint64_t y = 0; y < rows; ++y)
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * std::uint64_t(locked.Pitch), from + y * row, row);
}

// Writes one level of one face: locked in place, or, for a render target (which cannot be locked), through a
// system-memory surface and UpdateSurface.
bool SceneRunner::uploadLevel(IDirect3DBaseTexture9* texture, const scene::TextureData& t, UINT face, UINT level,
                              const std::uint8_t* from)
{
    // Each level halves the size but never goes below 1: level 2 of an 8 by 2 texture is 2 by 1.
    // Cube faces are square, so the width serves for both sides.
    const UINT width = std::max(1U, t.width >> level);
    const UINT height = std::max(1U, (t.cube ? t.width : t.height) >> level);
    // Counted in blocks, so that compressed formats work too: a DXT1 level 8 pixels wide has 2
    // blocks of 8 bytes, 16 bytes a row, and each such row covers 4 lines of pixels.
    const std::uint64_t row = d3d9sw::blocksAcross(t.format, width) * d3d9sw::formatInfo(t.format).blockBytes;
    const std::uint64_t rows = d3d9sw::blocksDown(t.format, height);
    Ref<IDirect3DSurface9> surface;
    const HRESULT got = t.cube ? static_cast<IDirect3DCubeTexture9*>(texture)->GetCubeMapSurface(
                                     D3DCUBEMAP_FACES(face), level, &surface.object)
                               : static_cast<IDirect3DTexture9*>(texture)->GetSurfaceLevel(level, &surface.object);
    if (!call(got, "GetSurfaceLevel"))
        return false;
    Ref<IDirect3DSurface9> staging;
    if (t.renderTarget && !call(device_.object->CreateOffscreenPlainSurface(width, height, t.format, D3DPOOL_SYSTEMMEM,
                                                                            &staging.object, nullptr),
                                "CreateOffscreenPlainSurface"))
        return false;
    // The steps below are the same for both ways; only the surface they write differs.
    IDirect3DSurface9* written = t.renderTarget ? staging.object : surface.object;
    D3DLOCKED_RECT locked{};
    if (!call(written->LockRect(&locked, nullptr, 0), "LockRect"))
        return false;
    copyRows(locked, from, row, rows);
    if (!call(written->UnlockRect(), "UnlockRect"))
        return false;
    // The copy comes after the unlock, as UpdateSurface needs an unlocked source. Without
    // rectangle and point it moves the whole surface.
    return !t.renderTarget ||
           call(device_.object->UpdateSurface(staging.object, nullptr, surface.object, nullptr), "UpdateSurface");
}

// Writes the file's levels into the texture: faces, then levels, rows at their natural pitch.
bool SceneRunner::upload(IDirect3DBaseTexture9* texture, const scene::TextureData& t,
                         const std::vector<std::uint8_t>& bytes)
{
    // Asked of the texture and not taken from the script, because a level count of 0 makes
    // Direct3D create the full chain.
    const UINT levels = texture->GetLevelCount();
    std::size_t at = 0;
    for (UINT face = 0; face < (t.cube ? 6U : 1U); ++face) {
        for (UINT level = 0; level < levels; ++level) {
            const UINT width = std::max(1U, t.width >> level);
            const UINT height = std::max(1U, (t.cube ? t.width : t.height) >> level);
            const std::uint64_t size = d3d9sw::blocksAcross(t.format, width) *
                                       d3d9sw::formatInfo(t.format).blockBytes *
                                       d3d9sw::blocksDown(t.format, height);
            // Checked before the pointer is formed for each level. A 4 by 4 texture of 4-byte
            // pixels with three levels needs 64 + 16 + 4 bytes; a file of 80 fails at the third.
            // Bytes after the last level are ignored.
            if (at + size > bytes.size()) {
                failure_ = {kUnreadable, "cannot read " + t.file + ": too short"};
                return false;
            }
            if (!uploadLevel(texture, t, face, level, bytes.data() + at))
                return false;
            at += size;
        }
    }
    return true;
}

bool SceneRunner::perform(const scene::TextureData& t)
{
    std::vector<std::uint8_t> bytes;
    if (!read(t.file, bytes))
        return false;
    const DWORD usage = t.renderTarget ? D3DUSAGE_RENDERTARGET : 0;
    // Direct3D allows render targets only in the default pool; other textures are managed and can
    // be locked directly.
    const D3DPOOL pool = t.renderTarget ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    IDirect3DBaseTexture9* texture = nullptr;
    if (t.cube) {
        IDirect3DCubeTexture9* cube = nullptr;
        if (!call(device_.object->CreateCubeTexture(t.width, t.levels, usage, t.format, pool, &cube, nullptr),
                  "CreateCubeTexture"))
            return false;
        texture = cube;
    } else {
        IDirect3DTexture9* plain = nullptr;
        if (!call(device_.object->CreateTexture(t.width, t.height, t.levels, usage, t.format, pool, &plain, nullptr),
                  "CreateTexture"))
            return false;
        texture = plain;
    }
    // The map takes over the reference before the upload, so the destructor releases the texture
    // even when a later step fails. emplace leaves an existing entry alone, hence the release and
    // exchange when the stage was already in use.
    auto [slot, fresh] = textures_.emplace(t.stage, texture);
    if (!fresh) {
        slot->second->Release();
        slot->second = texture;
    }
    return upload(texture, t, bytes) && call(device_.object->SetTexture(t.stage, texture), "SetTexture");
}

bool SceneRunner::perform(const scene::RenderTarget& r)
{
    if (r.main)
        return call(device_.object->SetRenderTarget(0, target_.object), "SetRenderTarget");
    // A texture can become the target only if an earlier line created it for that stage.
    const auto found = textures_.find(r.stage);
    if (found == textures_.end())
        return call(D3DERR_INVALIDCALL, "SetRenderTarget");
    // This reference ends with the method, whether or not the device accepted the surface.
    Ref<IDirect3DSurface9> surface;
    IDirect3DBaseTexture9* texture = found->second;
    // The map has only the base type, so the texture is asked for its kind before the cast.
    const HRESULT result =
        texture->GetType() == D3DRTYPE_CUBETEXTURE
            ? static_cast<IDirect3DCubeTexture9*>(texture)->GetCubeMapSurface(D3DCUBEMAP_FACES(r.face), r.level,
                                                                              &surface.object)
            : static_cast<IDirect3DTexture9*>(texture)->GetSurfaceLevel(r.level, &surface.object);
    return call(result, "GetSurfaceLevel") && call(device_.object->SetRenderTarget(0, surface.object), "SetRenderTarget");
}

bool SceneRunner::perform(const scene::Call& c)
{
    // The visitor picks the overload by the type of the line. A new alternative needs its own
    // perform: without one it would convert back to Call and end up here again.
    return std::visit([this](const auto& line) { return perform(line); }, c);
}

bool SceneRunner::run(Failure& failure)
{
    for (const scene::Line& line : script_.lines) {
        // The first line is recognised by its address, which works because the loop goes over
        // references and not copies.
        const bool done = &line == &script_.lines.front() ? start(target()) : perform(line.call);
        if (!done) {
            failure = {failure_.status, "line " + std::to_string(line.number) + ": " + failure_.message};
            return false;
        }
    }
    // A failing EndScene belongs to no line, so its message carries no number. The comma
    // expression hands over failure_ and yields false.
    return call(device_.object->EndScene(), "EndScene") || (failure = failure_, false);
}

// Needs a successful run before it, since target_ is created there. The rows come out packed,
// without the padding of the surface's pitch.
bool SceneRunner::readTarget(std::vector<std::uint8_t>& rows)
{
    const scene::Target& t = target();
    D3DLOCKED_RECT locked{};
    if (FAILED(target_.object->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return false;
    // Width times block size holds for formats with one pixel to a block: 100 pixels of 4 bytes
    // give rows of 400.
    const std::uint64_t row = std::uint64_t(t.width) * d3d9sw::formatInfo(t.format).blockBytes;
    rows.resize(row * t.height);
    for (UINT y = 0; y < t.height; ++y)
        std::memcpy(rows.data() + y * row, static_cast<const std::uint8_t*>(locked.pBits) + y * std::uint64_t(locked.Pitch),
                    row);
    return SUCCEEDED(target_.object->UnlockRect());
}

}

// The exit status tells the stage: kSyntax for a wrong number of arguments, otherwise that of the
// loader, of the failed line or of the output, and 0 when the target was written.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << kUsage;
        return kSyntax;
    }
    scene::Script script;
    std::string error;
    if (const int status = scene::loadScript(argv[1], "d3d9sw-scene", script, error); status != 0) {
        std::cerr << error << "\n";
        return status;
    }
    SceneRunner runner(script);
    Failure failure;
    if (!runner.run(failure)) {
        std::cerr << failure.message << "\n";
        return failure.status;
    }
    std::vector<std::uint8_t> rows;
    const scene::Target& t = runner.target();
    // The output is written only if the target could be read back; both failures give the same
    // message.
    if (!runner.readTarget(rows) || !scene::writeTarget(argv[2], t.format, t.width, t.height, rows)) {
        std::cerr << "d3d9sw-scene: cannot write " << argv[2] << "\n";
        return kUnreadable;
    }
    return 0;
}
