// How each kind of decoded value fills a command field, per conversion rule of the 3D call members.
#pragma once

#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/DoubleConversion.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace telemetry::threed_rules {

using Builder = TelemetryDataBaseBuilder;
using NativeNolt::doubleToUInt32Bits;
using NativeNolt::doubleToUInt64;

// Toward zero; NaN gives 0 and anything outside 32 bits the smallest value.
inline int32_t truncateToInt32(double value)
{
    // NaN fails both comparisons below and would otherwise come out as the smallest value.
    if (std::isnan(value))
        return 0;
    // The bounds lie one past the range and are exclusive, because the fraction is cut off:
    // 2147483647.9 still gives 2147483647 and -2147483648.9 gives -2147483648. Casting a value
    // beyond them would be undefined behaviour.
    if (value > -2147483649.0 && value < 2147483648.0)
        return static_cast<int32_t>(value);
    // Infinities end here too, and so does 3000000000, which becomes -2147483648 rather than
    // wrapping.
    return std::numeric_limits<int32_t>::min();
}

// Single precision; magnitudes beyond its range become infinities.
inline float toSinglePrecision(double value)
{
    // Converting a finite double outside float's range is undefined in C++, so 1e39 is turned into
    // infinity by hand. NaN and infinities skip this branch and convert as they are.
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// A rule takes only the kinds it names; the others are ignored.
struct IgnoresAll {
    // Templates, so a field of whatever type compiles against a kind its rule leaves out. A rule
    // that declares a function of the same name hides the one here.
    template <class Field>
    static void integer(Field&, int32_t, Builder&)
    {
    }
    template <class Field>
    static void number(Field&, double, Builder&)
    {
    }
    template <class Field>
    static void boolean(Field&, bool, Builder&)
    {
    }
};

// As a mask it keeps values up to 536870911; a negative integer wraps into that range, -1 becoming
// 536870911.
constexpr uint32_t low29Bits = 0x1fffffff;

struct intRule : IgnoresAll {
    static void integer(int32_t& field, int32_t value, Builder&) { field = value; }
    static void number(int32_t& field, double value, Builder&) { field = truncateToInt32(value); }
};

struct intLow32Rule : IgnoresAll {
    template <class Field>
    static void integer(Field& field, int32_t value, Builder&)
    {
        field = static_cast<Field>(value);
    }
    template <class Field>
    static void number(Field& field, double value, Builder&)
    {
        field = static_cast<Field>(doubleToUInt32Bits(value));
    }
};

// Only integers are cut to 29 bits. Doubles use the inherited `number` and keep their low 32 bits.
struct uintRule : intLow32Rule {
    template <class Field>
    static void integer(Field& field, int32_t value, Builder&)
    {
        field = static_cast<Field>(static_cast<uint32_t>(value) & low29Bits);
    }
};

// Keeps the lowest eight bits of either kind: 300 is stored as 44 and -1 as 255.
struct byteRule : IgnoresAll {
    static void integer(uint32_t& field, int32_t value, Builder&) { field = static_cast<uint32_t>(value) & 0xff; }
    static void number(uint32_t& field, double value, Builder&)
    {
        field = doubleToUInt32Bits(value) & 0xff;
    }
};

struct floatRule : IgnoresAll {
    static void number(float& field, double value, Builder&) { field = toSinglePrecision(value); }
};

struct booleanRule : IgnoresAll {
    static void boolean(bool& field, bool value, Builder&) { field = value; }
};

struct idRule : IgnoresAll {
    static void integer(uint64_t& field, int32_t value, Builder&)
    {
        // Masked while unsigned, so no sign bits spread into the upper half of the 64-bit field.
        field = static_cast<uint32_t>(value) & low29Bits;
    }
    static void number(uint64_t& field, double value, Builder&) { field = doubleToUInt64(value); }
};

// An object id renumbered through one of the builder's resource tables.
template <ThreeDResourceTable Builder::*table>
struct NumberRule : IgnoresAll {
    static void integer(uint64_t& field, int32_t value, Builder& builder)
    {
        // The integer is masked just as in `idRule`, so the lookup uses the key that `idRule`
        // would have stored for the same value.
        field = (builder.*table).find(static_cast<uint32_t>(value) & low29Bits);
    }
    static void number(uint64_t& field, double value, Builder& builder)
    {
        field = (builder.*table).find(doubleToUInt64(value));
    }
};

using textureNumberRule = NumberRule<&Builder::textureNumbers>;
using programNumberRule = NumberRule<&Builder::programNumbers>;
using indexBufferNumberRule = NumberRule<&Builder::indexBufferNumbers>;
using vertexBufferNumberRule = NumberRule<&Builder::vertexBufferNumbers>;

}
