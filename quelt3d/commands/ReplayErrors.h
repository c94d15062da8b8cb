// The error codes command replay raises itself, beside those of the render stage and the shaders.
#pragma once

namespace quelt3d::commands::errors {

constexpr int backBufferRefused = 3669;
constexpr int textureUploadFailed = 3675;
constexpr int tooManyDrawCalls = 3690;
constexpr int operationFailed = 3710;

}
