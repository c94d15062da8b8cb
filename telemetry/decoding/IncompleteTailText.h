// What a reader of a stream that ends inside a value is told: how many bytes at its end were not loaded.
#pragma once

#include <cstdint>
#include <string>

namespace telemetry {

inline std::string incompleteTailText(std::uint64_t bytes)
{
    return "The file ends inside a value: its last " + std::to_string(bytes) + " bytes were not loaded.";
}

}
