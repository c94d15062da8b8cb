// Translation of Vuld programs into Direct3D 9 shaders: legalisation, encoding, measuring and device creation.
#pragma once

#include "platform/d3d9/D3D9.h"
#include "quelt3d/shaders/IShaderBuilder.h"
#include "quelt3d/shaders/ProgramEncoderD3D9.h"
#include "quelt3d/shaders/ShaderD3D9.h"
#include "quelt3d/shaders/ShaderMeasureD3D9.h"

#include <memory>

namespace quelt3d::shaders {

// What a render stage of the Direct3D 9 kind offers the builder.
class Direct3D9DeviceSource {
public:
    virtual IDirect3DDevice9* direct3DDevice() const = 0;

protected:
    ~Direct3D9DeviceSource() = default;
};

constexpr int direct3D9RenderMode = 3;

class ShaderBuilderD3D9 final : public IShaderBuilder {
public:
    // `strict` targets shader model 2.0 exactly; `compactInputs` renumbers attributes in order of use.
    ShaderBuilderD3D9(bool strict, bool compactInputs);

    // A stage of render mode 3 whose device the builder can reach gets a ShaderD3D9, a stage over the software
    // renderer kit a ShaderSwift; another stage fails.
    bool setRenderStage(Context3D::RenderStage& stage) override;
    // Starts a shader object on `device`.
    void setDevice(IDirect3DDevice9& device);
    bool translate(std::uint8_t programType, const std::uint8_t* bytes, std::size_t length,
        ProgramUsage& usage) override;
    bool checkLimits(VuldError& error, bool vertex) const override;
    std::unique_ptr<IShader> takeShader() override;

    // The shader object under construction, null before a device is set and after it was taken.
    const TranslatedShader* shader() const { return shader_.get(); }
    std::uint32_t versionWord() const { return version_; }
    const ShaderMeasure& measure() const { return measure_; }
    // The input register of each attribute in the last vertex translation, or unusedAttribute.
    const std::uint8_t* attributeNumbers() const { return attributeNumbers_; }

private:
    EncodingLayout layoutFor(std::uint8_t programType, std::uint32_t version) const;

    bool strict_;
    bool compactInputs_;
    std::uint32_t version_;  // major << 16 | minor
    std::unique_ptr<TranslatedShader> shader_;
    std::uint8_t attributeNumbers_[ProgramUsage::attributes];
    ShaderMeasure measure_;
};

}
