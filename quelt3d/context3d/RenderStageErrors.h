// The error codes the render stage raises, as plain integer exceptions.
#pragma once

namespace quelt3d::Context3D::errors {

// Numbers the refusals of the render stage: a check of the pipeline state that fails passes one of
// these codes to fail, together with the choice of how the failure is reported. Callers see the
// plain number, so a changed value changes what they see.
constexpr int argumentOutOfRange = 2006;
constexpr int programMissing = 3600;
// Serves two refusals: no live index buffer on this stage, and one without a device buffer.
constexpr int indexBufferMissing = 3601;
constexpr int drawTooLarge = 3602;
constexpr int drawBeyondIndexBuffer = 3603;
constexpr int renderTargetSampled = 3604;
constexpr int textureNotValid = 3605;
constexpr int samplerMismatch = 3606;
constexpr int streamNotRead = 3607;
constexpr int vertexBufferNotValid = 3608;
constexpr int vertexBufferTooShort = 3609;
constexpr int streamBeyondVertex = 3610;
constexpr int streamMissing = 3611;
constexpr int samplerWithoutTexture = 3663;
constexpr int tooManyResources = 3691;
constexpr int targetNotCleared = 3692;
constexpr int samplerSettingsDiffer = 3695;
constexpr int samplerNotDeclared = 3697;
constexpr int backBufferNotConfigured = 3698;
constexpr int textureIncomplete = 3700;
constexpr int scissorOutsideTarget = 3706;
constexpr int renderTargetStreaming = 3712;
constexpr int streamingBaseLevelMissing = 3713;
constexpr int renderTargetNotRenderable = 3746;
constexpr int samplerWrapNotClamp = 3753;
constexpr int samplerDimensionMismatch = 3754;
constexpr int rectangleSamplerMipmapped = 3755;
constexpr int samplerReadModeMismatch = 3763;

}
