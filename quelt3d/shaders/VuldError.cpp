// The messages of the Vuld error codes.
#include "quelt3d/shaders/VuldError.h"

#include <algorithm>
#include <iterator>

namespace quelt3d::shaders {

namespace {

// Turns a numeric error code into its message by binary search over a constant table. The table
// pairs codes with texts and must stay in ascending order of code, since the search relies on it
// and nothing checks it. Codes without an entry give an empty string instead of a null pointer, so
// a caller can print the result without a null test but must look at the first character to learn
// whether there was a message. No state is kept between calls.
struct ErrorText {
    // The search key, of the same signed 32-bit type as the lookup's argument, so the two compare
    // without conversion.
    std::int32_t code;
    // Points at a string literal, which lasts for the whole run of the program; callers may keep
    // the pointer and must not free it.
    const char* text;
};

// Add a new entry at its place in the numeric order, not at the end: an entry out of order can
// make the search miss it or its neighbours. Gaps are allowed, and 8 is one of them. The codes
// 3715 to 3721 declared in the header have no entry either, so a lookup of those gives the empty
// string.
constexpr ErrorText errorTexts[] = {
    {1, "internal error"},
    {2, "invalid opcode"},
    {3, "line too short"},
    {4, "missing token"},
    {5, "unmatched bracket"},
    {6, "extra token"},
    {7, "invalid register name"},
    {9, "unexpected mask character"},
    {10, "unexpected swizzle character"},
    {11, "unexpected indirect addressing"},
    {12, "unknown texture flag"},
    {13, "Level of Detail bias must be in the interval [-8.0, 8.0]"},
    {3613, "The native shader compilation failed."},
    {3615, "program size below minimum length"},
    {3616, "not an Vuld program - wrong magic byte"},
    {3617, "bad Vuld version"},
    {3618, "bad Vuld program type identifier"},
    {3619, "program type must be either fragment or vertex"},
    {3620, "invalid opcode - value out of range"},
    {3621, "invalid opcode - not implemented in this version"},
    {3622, "used an opcode only allowed in fragment programs"},
    {3625, "bad Vuld source operands - both are constants (this must be precomputed)"},
    {3626, "both operands of an instruction cannot be indirect reads"},
    {3627, "the destination operand must be all zero"},
    {3628, "the destination operand for this instruction must mask w (use .xyz or less)"},
    {3629, "too many tokens"},
    {3630, "fragment program type is not fragment"},
    {3631, "vertex program type is not vertex"},
    {3632, "only varying registers that are written to by the vertex program can be read in the fragment program"},
    {3633, "all four components of a varying register must be written to - partial writes not allowed"},
    {3634, "fragment program output needs to write to all four components"},
    {3635, "vertex program output needs to write to all four components"},
    {3636, "unused operand is not set to zero"},
    {3637, "sampler registers are only allowed in fragment programs"},
    {3638, "sampler registers are only allowed as a second operand"},
    {3639, "indirect addressing is only allowed in vertex programs"},
    {3640, "indirect addressing is only allowed into constant registers"},
    {3641, "Indirect addressing is not allowed for this operand in this instruction"},
    {3642, "indirect source type must be an attribute, constant or temporary register"},
    {3643, "indirect addressing fields must be zero for direct adressing"},
    {3644, "varying registers can only be read in fragment programs"},
    {3645, "attribute registers can only be read in vertex programs"},
    {3646, "output registers are write-only - they cannot be read from"},
    {3647, "temporary registers cannot be read without being written to"},
    {3648, "components of temporary registers cannot be read without being written to"},
    {3649, "sampler registers cannot be written to"},
    {3650, "varying registers can only be written to by vertex programs"},
    {3651, "attribute registers cannot be written to"},
    {3652, "constant registers cannot be written to"},
    {3653, "the destination writemask for this instruction is zero"},
    {3654, "reserve bits should be zero for this instruction"},
    {3655, "unknown register type"},
    {3656, "sampler register index is out of bounds"},
    {3657, "varying register index is out of bounds"},
    {3658, "attribute register index is out of bounds"},
    {3659, "constant register index is out of bounds"},
    {3660, "output register index is out of bounds"},
    {3661, "temporary register index is out of bounds"},
    {3662, "cube map samplers must set wrapping to clamp mode"},
    {3664, "unknown sampler dimension"},
    {3665, "unknown filter mode in sampler"},
    {3666, "unknown mipmap mode in sampler"},
    {3667, "unknown wrapping mode in sampler"},
    {3668, "unknown special flag used in sampler"},
    {3689, "You cannot swizzle second operand."},
    {3693, "Vuld validation failed: Sampler register must be used for second operand in texture instructions."},
    {3696, "Vuld validation failed: Second use of sampler register needs to specify the exact same properties."},
    {3701, "The output color register can not use a write mask. All components must be written."},
    {3703, "Vuld validation failed: Source swizzle must be scalar (one of: xxxx, yyyy, zzzz, wwww)."},
    {3744, "Vuld validation failed: Color output written to multiple times."},
    {3757, "Vuld validation failed: Vertex and fragment program need to have the same version."},
};

}

const char* VuldErrorText(std::int32_t code)
{
    // Finds the first entry whose code is not below the one wanted. The comparison takes the entry
    // first and the bare number second, the order in which lower_bound passes them.
    const auto found = std::lower_bound(std::begin(errorTexts), std::end(errorTexts), code,
        [](const ErrorText& entry, std::int32_t wanted) { return entry.code < wanted; });
    // The search gives a position even when the code is absent, so equality must be tested too: 8
    // lands on the entry for 9 and yields the empty string. A code above 3757 lands on the end,
    // which must be ruled out before the entry is read.
    return found != std::end(errorTexts) && found->code == code ? found->text : "";
}

}
