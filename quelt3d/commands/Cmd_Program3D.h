// Base of the calls made on a shader program: the program they concern.
#pragma once

#include "quelt3d/commands/Command3D.h"

#include <cstdint>

namespace quelt3d::commands {

class Cmd_Program3D : public Command3D {
public:
    std::uint64_t programId = 0;
};

}
