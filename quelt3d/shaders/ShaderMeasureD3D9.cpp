// Measuring Direct3D 9 token streams against the limits of the target shader model.
#include "quelt3d/shaders/ShaderMeasureD3D9.h"

#include "platform/d3d9/shader/ShaderTokens.h"
#include "quelt3d/shaders/VuldError.h"

#include <algorithm>
#include <array>

namespace quelt3d::shaders {

namespace tokens = d3d9sw::tokens;

// Walks a Direct3D 9 token stream once and reduces it to slot counts, highest register numbers and
// a depth of chained texture reads. MeasureShader cuts the stream into instructions and hands each
// to a Measurer, which adds the cost from SlotCostOf and notes the registers. The Measurer carries
// a read depth per temporary from one instruction to the next, so instructions must arrive in
// stream order. FirstLimitExcess then turns the finished measure into a single error code.
SlotCost SlotCostOf(std::uint32_t opcode)
{
    // Opcodes 18 to 96 in order; 0 to 17 take one arithmetic slot, others none.
    static constexpr SlotCost costs[] = {
        {2, 0}, {1, 0}, {4, 0}, {3, 0}, {4, 0}, {3, 0}, {2, 0}, {2, 0}, {3, 0}, {3, 0},  // lrp .. loop
        {1, 0}, {2, 0}, {0, 0}, {0, 0}, {3, 0}, {2, 0}, {1, 0}, {1, 0}, {3, 0}, {8, 0},  // ret .. sincos
        {3, 0}, {2, 0}, {3, 0}, {3, 0}, {1, 0}, {1, 0}, {1, 0}, {3, 0}, {1, 0}, {0, 0},  // rep .. defb
        {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},  // defi, 49 .. 57
        {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 2}, {0, 1}, {0, 1},  // 58 .. 63, texcoord .. 67
        {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1},  // 68 .. 77
        {1, 0}, {1, 0}, {1, 0}, {0, 0}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1},  // expp .. 87
        {1, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {0, 3}, {1, 0}, {0, 5}, {5, 0},          // cmp .. breakp
    };
    // Ruling these out first keeps the subtraction below from wrapping. Opcode 37, for example,
    // reads row 19: eight arithmetic slots.
    if (opcode < 18)
        return {1, 0};
    const std::size_t row = opcode - 18;
    return row < std::size(costs) ? costs[row] : SlotCost{0, 0};
}

namespace {

// Temporaries numbered 64 and above count as depth 0, though note still records their numbers.
constexpr std::size_t trackedTemporaries = 64;

class Measurer {
public:
    explicit Measurer(bool pixel) : pixel_(pixel) {}

    void instruction(std::uint32_t token, const std::uint32_t* operands, std::size_t length);
    const ShaderMeasure& result() const { return measure_; }

private:
    void note(std::uint32_t parameter);
    std::uint32_t depthOf(std::uint32_t parameter) const;
    static bool isTemporary(std::uint32_t parameter)
    {
        return tokens::registerType(parameter) == tokens::kTemp && tokens::registerNumber(parameter) < trackedTemporaries;
    }

    bool pixel_;
    ShaderMeasure measure_;
    std::array<std::uint32_t, trackedTemporaries> depth_{};  // texture reads chained into each temporary's value
};

// Raises the highest number seen for the parameter's kind of register. Address and texture
// registers share one type value, so pixel_ decides whether the number is a texture coordinate.
void Measurer::note(std::uint32_t parameter)
{
    const std::int32_t number = std::int32_t(tokens::registerNumber(parameter));
    switch (tokens::registerType(parameter)) {
    case tokens::kConst: measure_.highestConstant = std::max(measure_.highestConstant, number); break;
    case tokens::kTemp: measure_.highestTemporary = std::max(measure_.highestTemporary, number); break;
    case tokens::kAddrOrTexture:
        if (pixel_)
            measure_.highestTexCoord = std::max(measure_.highestTexCoord, number);
        break;
    case tokens::kTexCrdOut: measure_.highestTexCoord = std::max(measure_.highestTexCoord, number); break;
    default: break;
    }
}

std::uint32_t Measurer::depthOf(std::uint32_t parameter) const
{
    return isTemporary(parameter) ? depth_[tokens::registerNumber(parameter)] : 0;
}

void Measurer::instruction(std::uint32_t token, const std::uint32_t* operands, std::size_t length)
{
    const std::uint32_t opcode = tokens::opcode(token);
    const SlotCost cost = SlotCostOf(opcode);
    // Added before the length check, so that an instruction without operands still costs its
    // slots.
    measure_.arithmetic += cost.arithmetic;
    measure_.texture += cost.texture;
    measure_.slots += cost.arithmetic + cost.texture;
    if (length == 0)
        return;
    // The first operand of dcl is the usage token; the register comes second.
    if (opcode == tokens::kDcl) {
        if (length >= 2)
            note(operands[1]);
        return;
    }
    note(operands[0]);
    // The other operands of def are raw float bits, which the loop below would misread as
    // registers.
    if (opcode == tokens::kDef)
        return;
    std::uint32_t sourceDepth = 0;
    std::uint32_t firstSourceDepth = 0;
    bool first = true;
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint32_t parameter = operands[i];
        // Skipped before first is cleared, so a predicate cannot pass for the texture coordinates.
        if (tokens::registerType(parameter) == tokens::kPredicate)
            continue;
        note(parameter);
        const std::uint32_t depth = depthOf(parameter);
        sourceDepth = std::max(sourceDepth, depth);
        if (first)
            firstSourceDepth = depth;
        first = false;
        if (tokens::relativeAddressing(parameter))
            ++i;  // the address token
    }
    const std::uint32_t destination = operands[0];
    if (opcode == tokens::kTexKill || !isTemporary(destination))
        return;
    std::uint32_t& written = depth_[tokens::registerNumber(destination)];
    // The first source holds the coordinates. Reading into r0 from t0 gives r0 depth 1; reading
    // into r1 from r0 then raises dependentReads to 1 and gives r1 depth 2.
    if (opcode == tokens::kTex) {
        measure_.dependentReads = std::max(measure_.dependentReads, firstSourceDepth);
        sourceDepth = firstSourceDepth + 1;
    }
    // A partial or predicated write may leave old components in place, so the deeper of the old
    // and new values stands. Only a full, unconditional write can lower the depth.
    const bool whole = tokens::writeMask(destination) == 0xF && !tokens::predicated(token);
    written = whole ? sourceDepth : std::max(written, sourceDepth);
}

}

ShaderMeasure MeasureShader(const std::uint32_t* stream, std::size_t count)
{
    if (count == 0)
        return {};
    Measurer measurer((stream[0] & 0xFFFF0000u) == tokens::kPixelVersionPrefix);
    std::size_t i = 1;
    while (i < count && stream[i] != tokens::kEnd) {
        const std::uint32_t token = stream[i];
        // Caps both lengths below, so a stream cut off inside an instruction is not read past
        // count.
        const std::size_t left = count - i - 1;
        // Comments have a length field of their own and are skipped whole, so their contents are
        // not measured as instructions.
        if (tokens::opcode(token) == tokens::kComment) {
            i += 1 + std::min<std::size_t>(tokens::commentLength(token), left);
            continue;
        }
        const std::size_t length = std::min<std::size_t>(tokens::instructionLength(token), left);
        measurer.instruction(token, stream + i + 1, length);
        i += 1 + length;
    }
    return measurer.result();
}

const ShaderLimitsD3D9& ShaderLimitsFor(bool strict)
{
    // The values follow the field order of ShaderLimitsD3D9, so 96 is pixelSlots and 256 is
    // vertexSlots; reordering the fields would change the limits without an error.
    static constexpr ShaderLimitsD3D9 model20{96, 256, 64, 32, 32, 256, 12, 8, 4};
    static constexpr ShaderLimitsD3D9 model2x{2048, 2048, 2048, 2048, 1024, 1024, 12, 16, 2048};
    return strict ? model20 : model2x;
}

int FirstLimitExcess(const ShaderMeasure& measure, bool vertex, const ShaderLimitsD3D9& limits)
{
    // Compared as signed 64-bit values, because -1 for an unused register would become 4294967295
    // as unsigned and exceed every limit.
    auto above = [](std::int32_t highest, std::uint32_t limit) { return highest > std::int64_t(limit); };
    if (vertex) {
        if (measure.slots > limits.vertexSlots)
            return vuldErrors::instructionSlots;
        if (above(measure.highestConstant, limits.vertexConstants))
            return vuldErrors::constantRegisters;
    } else {
        if (measure.slots > limits.pixelSlots)
            return vuldErrors::instructionSlots;
        // The total alone is not enough: in strict mode 70 arithmetic and 10 texture slots pass
        // the limit of 96 but fail the one of 64.
        if (measure.arithmetic > limits.pixelArithmetic)
            return vuldErrors::arithmeticSlots;
        if (measure.texture > limits.pixelTexture)
            return vuldErrors::textureSlots;
        if (above(measure.highestConstant, limits.pixelConstants))
            return vuldErrors::constantRegisters;
    }
    if (above(measure.highestTexCoord, limits.texCoords))
        return vuldErrors::textureCoordinates;
    if (above(measure.highestTemporary, limits.temporaries))
        return vuldErrors::temporaryRegisters;
    if (measure.dependentReads >= limits.dependentReads)
        return vuldErrors::dependentReads;
    return 0;
}

}
