// The 8-byte cell that holds a value node's integer, boolean, double or 32-bit reference.
#pragma once

#include <cstdint>
#include <cstring>

namespace telemetry {

struct alignas(8) ValueCell {
    unsigned char bytes[8];

    template <typename T>
    T read() const
    {
        static_assert(sizeof(T) <= sizeof(bytes), "a value cell holds 8 bytes");
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

    template <typename T>
    void write(T value)
    {
        static_assert(sizeof(T) <= sizeof(bytes), "a value cell holds 8 bytes");
        std::memcpy(bytes, &value, sizeof(T));
    }
};
static_assert(sizeof(ValueCell) == 8, "value cells are 8 bytes");

}
