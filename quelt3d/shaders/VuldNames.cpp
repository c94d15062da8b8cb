// Register letters of the Vuld text form.
#include "quelt3d/shaders/VuldNames.h"

#include <cstring>

namespace quelt3d::shaders::names {

char registerLetter(std::uint8_t type)
{
    static constexpr char letters[] = "actois__________-CT#--A";
    return type < sizeof letters - 1 ? letters[type] : '_';
}

}
