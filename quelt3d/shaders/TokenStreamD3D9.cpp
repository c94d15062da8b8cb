// Writing Direct3D 9 shader token streams.
#include "quelt3d/shaders/TokenStreamD3D9.h"

#include <cstring>

namespace quelt3d::shaders {

namespace tokens = d3d9sw::tokens;

// Writes a shader as a vector of 32-bit tokens that starts with the version token. Each
// instruction is opened by begin, followed by its parameter tokens and finished by close, which
// fills in the length once it is known. begin returns an index rather than a pointer, because the
// vector may move as it grows.
std::size_t TokenStream::begin(std::uint32_t opcode, std::uint32_t controls, bool predicated)
{
    tokens_.push_back(opcode | (controls & 0xFFu) << 16 | (predicated ? 1u << 28 : 0u));
    return tokens_.size() - 1;
}

void TokenStream::close(std::size_t instruction)
{
    const std::size_t length = tokens_.size() - instruction - 1;
    // The length excludes the instruction token and has four bits, so at most 15 tokens may
    // follow. A def has five: its register and four floats.
    tokens_[instruction] |= std::uint32_t(length & 0xF) << 24;
}

void TokenStream::destinationToken(const TargetDestination& destination)
{
    tokens_.push_back(registerBits(destination.reg) | std::uint32_t(destination.mask & 0xF) << 16
        | (destination.saturate ? std::uint32_t(tokens::kSaturate) << 20 : 0u));
}

void TokenStream::sourceToken(const TargetSource& source)
{
    tokens_.push_back(registerBits(source.reg) | std::uint32_t(source.swizzle) << 16
        | (source.negate ? std::uint32_t(tokens::kModNegate) << 24 : 0u) | (source.relative ? 1u << 13 : 0u));
    // Multiplying by 0x55 repeats the two-bit component in all four swizzle places: component 2
    // gives 0xAA, which is zzzz.
    if (source.relative)
        tokens_.push_back(registerBits({tokens::kAddrOrTexture, 0}) | std::uint32_t(source.addressComponent * 0x55) << 16);
}

void TokenStream::operation(std::uint32_t opcode, const TargetDestination& destination,
    std::initializer_list<TargetSource> sources, std::uint32_t controls, Predicate predicate)
{
    const std::size_t instruction = begin(opcode, controls, predicate != Predicate::none);
    destinationToken(destination);
    for (const TargetSource& source : sources)
        sourceToken(source);
    if (predicate != Predicate::none)
        tokens_.push_back(registerBits({tokens::kPredicate, 0}) | 0xE4u << 16
            | (predicate == Predicate::notP0 ? std::uint32_t(tokens::kModNot) << 24 : 0u));
    close(instruction);
}

void TokenStream::kill(const TargetDestination& operand)
{
    const std::size_t instruction = begin(tokens::kTexKill, 0, false);
    destinationToken(operand);
    close(instruction);
}

void TokenStream::declare(std::uint32_t usageToken, const TargetDestination& target)
{
    const std::size_t instruction = begin(tokens::kDcl, 0, false);
    tokens_.push_back(0x80000000u | usageToken);
    destinationToken(target);
    close(instruction);
}

void TokenStream::define(TargetRegister constant, const float (&value)[4])
{
    const std::size_t instruction = begin(tokens::kDef, 0, false);
    destinationToken({constant, 0xF, false});
    for (float v : value) {
        std::uint32_t bits;
        // Copies the float's bit pattern; a conversion would store a rounded integer.
        std::memcpy(&bits, &v, sizeof bits);
        tokens_.push_back(bits);
    }
    close(instruction);
}

std::vector<std::uint32_t> TokenStream::finish()
{
    tokens_.push_back(tokens::kEnd);
    // The tokens are moved out, version token included, so nothing more may be written to this
    // stream.
    return std::move(tokens_);
}

}
