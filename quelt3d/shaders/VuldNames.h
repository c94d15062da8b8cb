// The names the Vuld text form gives to register types, components and sampler fields.
#pragma once

#include <cstdint>

namespace quelt3d::shaders::names {

// Letter of a register type ("actois__________-CT#--A"), '_' beyond it.
char registerLetter(std::uint8_t type);

constexpr const char* xyzw = "xyzw";
constexpr const char* rgba = "rgba";

constexpr const char* formats[] = {"rgba", "dxt1", "dxt5", "video"};
constexpr const char* dimensions[] = {"2d", "cube", "3d", "rect"};
constexpr const char* filters[] = {"nearest", "linear"};
constexpr const char* mipmaps[] = {"mipnone", "mipnearest", "miplinear"};
constexpr const char* wrappings[] = {"clamp", "repeat"};

template <std::size_t N>
const char* nameOf(const char* const (&table)[N], int value)
{
    return value >= 0 && std::size_t(value) < N ? table[value] : "?";
}

}
