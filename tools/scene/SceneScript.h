// A scene script: one device call a line, parsed and checked before anything runs.
#pragma once

#include "platform/d3d9/D3D9Types.h"

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace scene {

struct Target {
    UINT width, height;
    D3DFORMAT format;
    bool depth;
};
struct Clear {
    DWORD flags;
    D3DCOLOR colour;
    float z;
    DWORD stencil;
};
struct ShaderFile {
    bool pixel;
    std::string file;
};
struct Declaration {
    std::vector<D3DVERTEXELEMENT9> elements;  // usage TEXCOORD, without the end marker
};
struct Stream {
    UINT number, stride;
    std::string file;
};
struct Indices {
    bool wide;  // 32-bit
    std::string file;
};
struct TextureData {
    UINT stage;
    bool cube;
    D3DFORMAT format;
    UINT width, height, levels;
    std::string file;  // faces, then levels, rows at natural pitch
    bool renderTarget;
};
struct RenderTarget {
    bool main;
    UINT stage, level, face;
};
struct RenderState {
    DWORD state, value;
};
struct SamplerState {
    UINT stage;
    DWORD state, value;
};
struct Constant {
    bool pixel;
    UINT reg;
    std::array<float, 4> value;
};
struct Viewport {
    D3DVIEWPORT9 viewport;
};
struct Scissor {
    RECT rect;
};
struct Draw {
    UINT first, count, vertices;
};

using Call = std::variant<Target, Clear, ShaderFile, Declaration, Stream, Indices, TextureData, RenderTarget,
                          RenderState, SamplerState, Constant, Viewport, Scissor, Draw>;

struct Line {
    int number;
    Call call;
};

// Files named in the script are taken relative to the script's folder.
struct Script {
    std::vector<Line> lines;  // the first is a Target
};

// Parses `text`; on failure, false with "line N: reason" in `error`.
bool parseScript(const std::string& text, const std::string& folder, Script& out, std::string& error);

// Exit statuses of the scene drivers.
constexpr int kUnreadable = 1;  // a file cannot be read, or OUT not written
constexpr int kSyntax = 2;      // bad usage or a bad line
constexpr int kRefused = 3;     // a call failed

// Reads and parses the script file at `path` (its files relative to its folder): 0, or kUnreadable or kSyntax with
// the message for standard error in `error`.
int loadScript(const std::string& path, const std::string& program, Script& out, std::string& error);

}
