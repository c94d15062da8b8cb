// Bases of the calls made on a context, a buffer or a texture: the object they concern.
#pragma once

#include "quelt3d/commands/Cmd_Program3D.h"
#include "quelt3d/commands/Command3D.h"

#include <cstdint>

namespace quelt3d::commands {

class Cmd_Context3D : public Command3D {
public:
    std::uint64_t contextId = 0;
};

class Cmd_IndexBuffer3D : public Command3D {
public:
    std::uint64_t indexBufferId = 0;
};

class Cmd_VertexBuffer3D : public Command3D {
public:
    std::uint64_t vertexBufferId = 0;
};

class Cmd_Texture3D : public Command3D {
public:
    std::uint64_t textureId = 0;
};

class Cmd_CubeTexture3D : public Command3D {
public:
    std::uint64_t textureId = 0;
};

class Cmd_RectangleTexture3D : public Command3D {
public:
    std::uint64_t textureId = 0;
};

}
