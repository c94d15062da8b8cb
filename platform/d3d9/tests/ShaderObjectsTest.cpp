// Vertex and pixel shaders of the device: creation from tokens, their function, and setting them.
#include "platform/d3d9/Device.h"
#include "platform/d3d9/shader/tests/TokenBuilder.h"
#include "platform/d3d9/tests/DeviceFixture.h"

namespace d3d9sw::testing {
namespace {

using namespace tokens;
using ShaderObjects = DeviceTest;

// Each list element is one token, and the second argument of `instruction` matches the number of
// operand tokens that follow it: two here, for `dcl` and for `mov`. The whole stream is 8 tokens
// or 32 bytes: version, 3 for `dcl`, 3 for `mov`, end. The `dcl` has to stay, since a `mov` from
// an undeclared input is refused.
const Tokens kVertexShader = {
    vertexVersion(0),
    instruction(kDcl, 2), inputUsage(0), destination(kInput, 0),
    instruction(kMov, 2), destination(kRastOut, 0), source(kInput, 0),
    kEndToken,
};

// The shader copies constant register 3 to the colour output and defines no value for it, so the
// result comes wholly from the constants supplied when it runs. Tests rely on it having exactly
// one instruction.
const Tokens kPixelShader = {
    pixelVersion(1),
    instruction(kMov, 2), destination(kColorOut, 0), source(kConst, 3),
    kEndToken,
};

// The cast holds because the fixture's device is made by this library. The result refers to the
// live state, so a reference taken once shows the effect of later setter calls.
const DeviceState& stateOf(IDirect3DDevice9* device) { return static_cast<Device*>(device)->state(); }

TEST_F(ShaderObjects, CreatesShadersThatGiveBackTheirFunction)
{
    Held<IDirect3DVertexShader9> vertex;
    Held<IDirect3DPixelShader9> pixel;
    ASSERT_EQ(device_->CreateVertexShader(kVertexShader.data(), vertex.out()), D3D_OK);
    ASSERT_EQ(device_->CreatePixelShader(kPixelShader.data(), pixel.out()), D3D_OK);

    // With a null buffer the call only reports the size, in bytes and not tokens: 8 tokens give
    // 32.
    UINT size = 0;
    ASSERT_EQ(vertex->GetFunction(nullptr, &size), D3D_OK);
    ASSERT_EQ(size, kVertexShader.size() * 4);
    Tokens function(kVertexShader.size());
    // On input `size` is the room in the buffer; 4 bytes hold a single token of the eight.
    size = 4;
    EXPECT_EQ(vertex->GetFunction(function.data(), &size), D3DERR_INVALIDCALL);  // too small
    size = UINT(function.size() * 4);
    ASSERT_EQ(vertex->GetFunction(function.data(), &size), D3D_OK);
    EXPECT_EQ(function, kVertexShader);
    // With neither a buffer nor a size there is nothing to report to, so the call is refused.
    EXPECT_EQ(pixel->GetFunction(nullptr, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(ShaderObjects, RefusesRefusedStreamsAndTheOtherKind)
{
    // Both pointers start null and each create call below is refused, so the final checks show
    // that a refused call leaves no object behind.
    IDirect3DVertexShader9* vertex = nullptr;
    IDirect3DPixelShader9* pixel = nullptr;
    // Each create call checks the version token's kind: a valid pixel stream is still refused as a
    // vertex shader, and the reverse.
    EXPECT_EQ(device_->CreateVertexShader(kPixelShader.data(), &vertex), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreatePixelShader(kVertexShader.data(), &pixel), D3DERR_INVALIDCALL);
    // This is `kVertexShader` without its `dcl`, so the `mov` reads an input that was never
    // declared.
    const Tokens undeclared = {vertexVersion(0), instruction(kMov, 2), destination(kRastOut, 0),
                               source(kInput, 0), kEndToken};
    EXPECT_EQ(device_->CreateVertexShader(undeclared.data(), &vertex), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreateVertexShader(nullptr, &vertex), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreateVertexShader(kVertexShader.data(), nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(vertex, nullptr);
    EXPECT_EQ(pixel, nullptr);
}

TEST_F(ShaderObjects, SetShadersAreHeldUntilReplaced)
{
    // Raw pointers are used in place of `Held` because the test drops its own references by hand
    // while the device still uses the shaders.
    IDirect3DVertexShader9* vertex = nullptr;
    IDirect3DPixelShader9* pixel = nullptr;
    ASSERT_EQ(device_->CreateVertexShader(kVertexShader.data(), &vertex), D3D_OK);
    ASSERT_EQ(device_->CreatePixelShader(kPixelShader.data(), &pixel), D3D_OK);
    ASSERT_EQ(device_->SetVertexShader(vertex), D3D_OK);
    ASSERT_EQ(device_->SetPixelShader(pixel), D3D_OK);
    // The count returned covers only the caller's references. It reaches 0 although the device
    // still holds the shader, so the object has to outlive its public count while it is set.
    EXPECT_EQ(vertex->Release(), 0u);
    EXPECT_EQ(pixel->Release(), 0u);

    const DeviceState& state = stateOf(device_);
    ASSERT_NE(state.vertexShader.get(), nullptr);
    EXPECT_EQ(state.vertexShader.get()->program().kind, ShaderKind::Vertex);
    ASSERT_NE(state.pixelShader.get(), nullptr);
    // Only instructions are kept in `code`: the lone `mov` counts, the version and end tokens do
    // not.
    EXPECT_EQ(state.pixelShader.get()->program().code.size(), 1u);

    EXPECT_EQ(device_->SetVertexShader(nullptr), D3D_OK);  // frees the vertex shader
    EXPECT_EQ(state.vertexShader.get(), nullptr);
    // The pixel shader goes with the device (LeakSanitizer checks).
}

TEST_F(ShaderObjects, RunsACreatedShaderOutsideADraw)
{
    Held<IDirect3DVertexShader9> vertex;
    Held<IDirect3DPixelShader9> pixel;
    ASSERT_EQ(device_->CreateVertexShader(kVertexShader.data(), vertex.out()), D3D_OK);
    ASSERT_EQ(device_->CreatePixelShader(kPixelShader.data(), pixel.out()), D3D_OK);
    ShaderInputs inputs{};
    // `value` is indexed by component, then by lane, so this sets z of input 0 in lane 1 only. The
    // vertex shader must carry it to the same place in the position.
    inputs.v[0].value[2][1] = 5.0f;
    // Four registers of four floats are the fewest that contain register 3, which the pixel shader
    // reads. The count passed with the pointer below is in registers, not floats.
    std::vector<float> constants(4 * 4, 0.0f);
    // Float 3 * 4 + 3 = 15 is the w component of register 3.
    constants[3 * 4 + 3] = 0.5f;
    ShaderOutputs outputs{};
    EXPECT_EQ(runCreatedShader(*vertex.get(), inputs, {constants.data(), 4}, nullptr, outputs), 0u);
    EXPECT_EQ(outputs.position.value[2][1], 5.0f);
    runCreatedShader(*pixel.get(), inputs, {constants.data(), 4}, nullptr, outputs);
    // A constant has no lanes of its own and is spread over them, so w (component 3) holds 0.5 in
    // lane 2 as well.
    EXPECT_EQ(outputs.targets[0].value[3][2], 0.5f);
}

TEST_F(ShaderObjects, RefusesAnotherDevicesShader)
{
    IDirect3DDevice9* other = nullptr;
    D3DPRESENT_PARAMETERS parameters = windowedParameters();
    ASSERT_EQ(direct3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                      &other),
              D3D_OK);
    Held<IDirect3DPixelShader9> pixel;
    ASSERT_EQ(other->CreatePixelShader(kPixelShader.data(), pixel.out()), D3D_OK);
    EXPECT_EQ(device_->SetPixelShader(pixel.get()), D3DERR_INVALIDCALL);
    // The refused call leaves the slot as it was, which is empty on a fresh device.
    EXPECT_EQ(stateOf(device_).pixelShader.get(), nullptr);
    // The shader is given up by hand so that it goes before the device that made it. Left to
    // `Held`, it would be released at the end of the scope, after `other`.
    pixel.release()->Release();
    other->Release();
}

}
}
