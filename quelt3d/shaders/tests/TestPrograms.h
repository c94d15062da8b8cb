// Test helpers: programs assembled from text, byte patches and validation outcomes.
#pragma once

#include "quelt3d/shaders/Assembler.h"
#include "quelt3d/shaders/Validator.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quelt3d::shaders::testing {

// The byte code the assembler makes of `text`, whether or not it validates.
inline std::vector<std::uint8_t> assembled(const std::string& text, std::uint8_t programType)
{
    std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    const VuldError error = Assemble(text.c_str(), programType, bytes, length);
    const std::unique_ptr<std::uint8_t[]> owned(bytes);
    if (!owned)
        throw std::runtime_error("text error " + std::to_string(error.code) + " in: " + text);
    return {owned.get(), owned.get() + length};
}

struct Outcome {
    int code;
    int instruction;
    bool operator==(const Outcome& other) const { return code == other.code && instruction == other.instruction; }
};

inline std::ostream& operator<<(std::ostream& out, const Outcome& outcome)
{
    return out << "code " << outcome.code << " at instruction " << outcome.instruction;
}

inline Outcome validation(const std::vector<std::uint8_t>& bytes, bool internal = false, std::uint32_t highest = 2)
{
    ValidationRecord record;
    try {
        ValidateProgram(bytes.data(), bytes.size(), internal, highest, record);
    } catch (int code) {
        return {code, record.instruction};
    }
    return {0, 0};
}

// Byte offset of a field of instruction `k` (0-based): 4 destination, 8 first source, 16 second source.
constexpr std::size_t at(std::size_t k, std::size_t field) { return 7 + 24 * k + field; }

}
