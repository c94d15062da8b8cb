// The scalar arithmetic of the shader instructions, with the special values the Direct3D 9 SDK gives them.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace d3d9sw::arithmetic {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// _sat: clamped to [0, 1]; NaN gives 0.
inline float saturate(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

// rcp: exactly 1 for 1, +infinity for either zero.
inline float reciprocal(float x)
{
    if (x == 1.0f)
        return 1.0f;
    return x == 0.0f ? kInfinity : 1.0f / x;
}

// rsq of |x|: exactly 1 for 1, +infinity for 0.
inline float reciprocalSquareRoot(float x)
{
    const float v = std::fabs(x);
    if (v == 1.0f)
        return 1.0f;
    return v == 0.0f ? kInfinity : 1.0f / std::sqrt(v);
}

// log: log2 |x| in full precision, -infinity for 0.
inline float logarithm(float x)
{
    const float v = std::fabs(x);
    return v == 0.0f ? -kInfinity : std::log2(v);
}

// exp: 2^x in full precision.
inline float exponential(float x) { return std::exp2(x); }

// pow: |x|^y in full precision.
inline float power(float x, float y) { return std::pow(std::fabs(x), y); }

// frc: x - floor(x) in float, so a tiny negative x rounds to 1.
inline float fraction(float x) { return x - std::floor(x); }

// min and max as the SDK writes them, so a NaN in the first operand gives the second.
inline float minimum(float a, float b) { return a < b ? a : b; }
inline float maximum(float a, float b) { return a >= b ? a : b; }

// mova: to the nearest integer, halves away from zero; NaN gives 0 and the range is bounded far beyond any
// register file.
inline std::int32_t addressOf(float x)
{
    constexpr float kBound = 1 << 20;
    if (!(x == x))
        return 0;
    const float bounded = x < -kBound ? -kBound : (x > kBound ? kBound : x);
    return static_cast<std::int32_t>(std::round(bounded));
}

}
