// Writing Direct3D 9 shader token streams: instruction tokens carrying their length, and parameter tokens.
#pragma once

#include "platform/d3d9/shader/ShaderTokens.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace quelt3d::shaders {

constexpr std::uint8_t swizzleXxxx = 0x00, swizzleYyyy = 0x55, swizzleZzzz = 0xAA, swizzleWwww = 0xFF;

// A register of the target shader model.
struct TargetRegister {
    std::uint32_t type = d3d9sw::tokens::kTemp;
    std::uint32_t number = 0;
};

struct TargetSource {
    TargetRegister reg;
    std::uint8_t swizzle = 0xE4;
    bool negate = false;
    bool relative = false;              // indexed by a0
    std::uint8_t addressComponent = 0;  // the component of a0 that indexes
};

struct TargetDestination {
    TargetRegister reg;
    std::uint8_t mask = 0xF;
    bool saturate = false;
};

enum class Predicate : std::uint8_t { none, p0, notP0 };

class TokenStream {
public:
    explicit TokenStream(std::uint32_t versionToken) { tokens_.push_back(versionToken); }

    // One instruction: its destination, then its sources, then the predicate it runs under.
    void operation(std::uint32_t opcode, const TargetDestination& destination,
        std::initializer_list<TargetSource> sources, std::uint32_t controls = 0, Predicate predicate = Predicate::none);
    // texkill: one operand, written as a destination.
    void kill(const TargetDestination& operand);
    // dcl with its usage token.
    void declare(std::uint32_t usageToken, const TargetDestination& target);
    void define(TargetRegister constant, const float (&value)[4]);
    // Closes the stream with the end token and hands it out.
    std::vector<std::uint32_t> finish();

private:
    std::size_t begin(std::uint32_t opcode, std::uint32_t controls, bool predicated);
    void close(std::size_t instruction);
    void destinationToken(const TargetDestination& destination);
    void sourceToken(const TargetSource& source);

    std::vector<std::uint32_t> tokens_;
};

// The bits a parameter token gives its register.
inline std::uint32_t registerBits(TargetRegister reg)
{
    return 0x80000000u | ((reg.type & 7u) << 28) | ((reg.type & 0x18u) << 8) | (reg.number & 0x7FFu);
}

}
