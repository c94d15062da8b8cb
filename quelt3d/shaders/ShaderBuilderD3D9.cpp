// Translation of Vuld programs into Direct3D 9 shaders.
#include "quelt3d/shaders/ShaderBuilderD3D9.h"

#include "quelt3d/context3d/RenderStage.h"
#include "quelt3d/shaders/Legaliser.h"
#include "quelt3d/shaders/ShaderSwift.h"
#include "quelt3d/shaders/VuldFormat.h"

#include <algorithm>
#include <vector>

namespace quelt3d::shaders {

// Turns Vuld programs into Direct3D 9 tokens and holds the shader object that receives them. A
// device must be set first, by setRenderStage or setDevice, because translate fails without a
// shader object. Each translate call legalises, encodes and measures one program, and overwrites
// measure_, so checkLimits has to run before the other program is translated. takeShader creates
// the device shaders and gives the object away, after which a device must be set again.
ShaderBuilderD3D9::ShaderBuilderD3D9(bool strict, bool compactInputs)
    : strict_(strict), compactInputs_(compactInputs), version_(strict ? 0x20000 : 0x20001)
{
    std::fill(std::begin(attributeNumbers_), std::end(attributeNumbers_), unusedAttribute);
}

bool ShaderBuilderD3D9::setRenderStage(Context3D::RenderStage& stage)
{
    // Dropped first, so that after a failed call translate refuses to run instead of filling a
    // shader of the previous device.
    shader_.reset();
    if (const auto* kit = dynamic_cast<const SwiftDeviceSource*>(&stage)) {
        if (sw::Device* device = kit->swiftDevice())
            shader_ = std::make_unique<ShaderSwift>(*device);
        return shader_ != nullptr;
    }
    const auto* source = dynamic_cast<const Direct3D9DeviceSource*>(&stage);
    IDirect3DDevice9* device = source ? source->direct3DDevice() : nullptr;
    if (stage.renderModeCode() != direct3D9RenderMode || !device)
        return false;
    setDevice(*device);
    return true;
}

void ShaderBuilderD3D9::setDevice(IDirect3DDevice9& device) { shader_ = std::make_unique<ShaderD3D9>(device); }

EncodingLayout ShaderBuilderD3D9::layoutFor(std::uint8_t programType, std::uint32_t version) const
{
    // Strict mode takes the constant limit from the lowest version's row, whatever version the
    // program declares.
    const VuldLimits& row = strict_ ? limitsFor(0, 0) : limitsFor(version, highestVersion);
    EncodingLayout layout;
    layout.programType = programType;
    layout.strict = strict_;
    layout.compactInputs = compactInputs_;
    layout.constantLimit = row.constants(programType);
    // The temporaries of the program's own version, which validation allowed: the model's limit is checked on
    // the translation, which places its own registers after the highest one the program uses.
    layout.temporaryLimit = limitsFor(version, highestVersion).temporaries;
    if (strict_)
        layout.targetTemporaries = ShaderLimitsFor(true).temporaries;
    return layout;
}

bool ShaderBuilderD3D9::translate(std::uint8_t programType, const std::uint8_t* bytes, std::size_t length,
    ProgramUsage& usage)
{
    // The length test stands before the reads of bytes[0] and bytes[6], which rely on it.
    if (!shader_ || !bytes || length < minimumProgramSize || programType > fragmentProgram || bytes[0] != magicByte
        || bytes[6] != programType)
        return false;
    const std::uint32_t version = readU32(bytes + 1);
    if (version > highestVersion)
        return false;
    const bool vertex = programType == vertexProgram;
    const std::uint64_t flags = vertex ? legalise::vertexFlags | (strict_ ? legalise::strictVertex : 0)
                                       : legalise::fragmentFlags | (strict_ ? legalise::strictFragment : 0);
    // Declared outside the try block because bytes may point into it until encoding is done.
    std::vector<std::uint8_t> legalised;
    try {
        if (!LegaliseProgram(bytes, length, flags, legalised))
            return false;
    } catch (int) {
        return false;
    }
    // An empty result means the program is encoded as it came, with the usage passed in, which
    // must already describe it. A rewritten program may use other registers, so its usage is
    // computed afresh.
    if (!legalised.empty()) {
        AnalyzeProgram(legalised.data(), legalised.size(), usage);
        bytes = legalised.data();
        length = legalised.size();
    }
    EncodedProgram encoded;
    if (!EncodeProgramD3D9(bytes, length, usage, layoutFor(programType, version), encoded))
        return false;
    if (vertex)
        std::copy(std::begin(encoded.attributeNumbers), std::end(encoded.attributeNumbers), attributeNumbers_);
    // Measured before the move below, which takes the tokens out of encoded.
    measure_ = MeasureShader(encoded.tokens.data(), encoded.tokens.size());
    shader_->setTokenStream(programType, std::move(encoded.tokens));
    return true;
}

bool ShaderBuilderD3D9::checkLimits(VuldError& error, bool vertex) const
{
    error = {};
    error.shaderType = vertex ? vertexProgram : fragmentProgram;
    error.code = FirstLimitExcess(measure_, vertex, ShaderLimitsFor(strict_));
    return error.code == 0;
}

std::unique_ptr<IShader> ShaderBuilderD3D9::takeShader()
{
    // A failed creation also drops the object, so a retry starts with setting a device.
    if (!shader_ || !shader_->create()) {
        shader_.reset();
        return nullptr;
    }
    return std::move(shader_);
}

}
