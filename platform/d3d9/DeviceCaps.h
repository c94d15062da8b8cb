// The capabilities the software device reports and enforces, before any test override.
#pragma once

#include "platform/d3d9/D3D9Types.h"

namespace d3d9sw {

constexpr UINT kMaxTextureSize = 8192;
constexpr UINT kMaxStreams = 16;
constexpr UINT kSamplers = 16;
constexpr UINT kTextureStages = 8;
constexpr UINT kVertexConstants = 256;
constexpr UINT kPixelConstants = 224;

D3DCAPS9 softwareDeviceCaps();

}
