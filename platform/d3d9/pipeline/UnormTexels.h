// A8R8G8B8 words to their channels as floats, each byte divided by 255, a vector of words at once without a division.
#pragma once

#include <cstdint>

namespace d3d9sw {

// Red, green, blue and alpha (bits 16, 8, 0 and 24) of each word of `words` (4, 8 or 16 of them), divided by 255 as
// fetchTexel divides them. For every whole x from 0 to 255 the float nearest x / 255 is the product of 3x (exact) and
// the float nearest 1 / 765, rounded once. Written with the compiler's vector operators, so that one body serves every
// width in the instruction set of the function it is inlined into.
template <class Words, class Floats>
[[gnu::always_inline]] inline void unormChannels(Words words, Floats (&out)[4])
{
    static_assert(sizeof(Words) == sizeof(Floats));
    typedef std::int32_t Ints __attribute__((vector_size(sizeof(Words))));
    typedef std::uint16_t Halves __attribute__((vector_size(sizeof(Words))));
    // Three times blue and red in the low and high halves of each word, three times green and alpha likewise.
    const Ints blueRed = Ints(Halves(Ints(words) & 0x00FF00FF) * 3);
    const Ints greenAlpha = Ints((Halves(words) >> 8) * 3);
    const Floats scale = Floats{} + 1.0f / 765.0f;
    out[0] = __builtin_convertvector(blueRed >> 16, Floats) * scale;
    out[1] = __builtin_convertvector(greenAlpha & 0xFFFF, Floats) * scale;
    out[2] = __builtin_convertvector(blueRed & 0xFFFF, Floats) * scale;
    out[3] = __builtin_convertvector(greenAlpha >> 16, Floats) * scale;
}

}
