// The reference interpreter's instruction semantics.
#include "quelt3d/shaders/tests/VuldInterpreter.h"

#include "quelt3d/shaders/VuldFormat.h"
#include "quelt3d/shaders/VuldOpcodes.h"

#include <cmath>

namespace quelt3d::shaders::testing {

namespace {

// Programs can read these through registerAt() but not change them, since writable() has no case
// for their type.
const Vec4 internalConstants[4] = {
    {0, 1, 0, 0},
    {-1.55009923e-06, -2.17013894e-05, 0.00260416674, 0.00026041668},
    {-0.020833334, -0.125, 1, 0.5},
    {0.159154937, 0.5, 6.28318548, -3.14159274},
};

// What a read gives when its register does not exist.
const Vec4 zero = {0, 0, 0, 0};

// Carries out instructions one at a time on a machine it does not own. Registers, the kill flag
// and the notes on NaN, largest value and largest angle all stay in that machine, so the caller
// reads the results there.
class Run {
public:
    explicit Run(VuldMachine& machine) : m_(machine) {}

    bool instruction(const std::uint8_t* token);

private:
    const Vec4* registerAt(std::uint8_t type, std::int64_t number) const;
    Vec4* writable(std::uint8_t type, std::uint16_t number);
    Vec4 read(const SourceOperand& source, int row = 0) const;
    void write(const DestinationOperand& destination, const Vec4& value);
    // The angle of a sin or cos, noted.
    double angle(double x)
    {
        // Called for all four components, so a large angle counts even where the write mask drops
        // its result.
        m_.largestAngle = std::fmax(m_.largestAngle, std::fabs(x));
        return x;
    }

    VuldMachine& m_;
};

// Takes the array's size from its type, so the bound follows the declaration. The number is signed
// because an indirect index can be negative.
template <std::size_t N>
const Vec4* within(const Vec4 (&registers)[N], std::int64_t number)
{
    return number >= 0 && std::size_t(number) < N ? &registers[number] : nullptr;
}

// Null means no such register. That covers types that cannot be read, such as the output, as well
// as numbers out of range.
const Vec4* Run::registerAt(std::uint8_t type, std::int64_t number) const
{
    switch (type) {
    case attributeRegister: return within(m_.attributes, number);
    case constantRegister: return within(m_.constants, number);
    case temporaryRegister: return within(m_.temporaries, number);
    case varyingRegister: return within(m_.varyings, number);
    case internalConstantRegister: return within(internalConstants, number);
    case scratchRegister: return within(m_.scratch, number);
    case addressRegister: return number == 0 ? &m_.address : nullptr;
    default: return nullptr;
    }
}

// Attributes and constants have no case, so a write to them is dropped. The bounds are written out
// here, unlike in within(), and must not exceed the sizes of the machine's arrays.
Vec4* Run::writable(std::uint8_t type, std::uint16_t number)
{
    switch (type) {
    case temporaryRegister: return number < 8 ? &m_.temporaries[number] : nullptr;
    case varyingRegister: return number < 8 ? &m_.varyings[number] : nullptr;
    case outputRegister: return &m_.output;
    case scratchRegister: return number < 16 ? &m_.scratch[number] : nullptr;
    case addressRegister: return &m_.address;
    default: return nullptr;
    }
}

// The row is added to the register number, which lets a matrix instruction walk through
// consecutive registers with one operand.
Vec4 Run::read(const SourceOperand& source, int row) const
{
    std::int64_t number = source.number + row;
    if (source.isIndirect()) {
        // When indirect, the operand's number names the index register and not the one to read.
        // For vc[va3.w+2] with va3.w at 4.6, the index rounds to 5 and row 0 reads vc7.
        const Vec4* index = registerAt(source.indexType, source.number);
        const double value = index ? (*index)[source.indexSelect & 3] : 0;
        number = std::int64_t(std::nearbyint(value)) + source.offset + row;
    }
    const Vec4* value = registerAt(source.type, number);
    const Vec4& v = value ? *value : zero;
    return {v[swizzleSelect(source.swizzle, 0)], v[swizzleSelect(source.swizzle, 1)],
        v[swizzleSelect(source.swizzle, 2)], v[swizzleSelect(source.swizzle, 3)]};
}

// Only components in the mask are stored and noted, so a NaN in a masked one does not mark the
// run.
void Run::write(const DestinationOperand& destination, const Vec4& value)
{
    Vec4* target = writable(destination.type, destination.number);
    if (!target)
        return;
    for (int c = 0; c < 4; ++c) {
        if (destination.mask & (1u << c)) {
            (*target)[c] = value[c];
            m_.sawNaN = m_.sawNaN || std::isnan(value[c]);
            // fmax ignores a NaN operand, which is why NaN needs its own flag above.
            m_.largest = std::fmax(m_.largest, std::fabs(value[c]));
        }
    }
}

// Operations with one operand pass it twice and ignore the second argument.
template <class F>
Vec4 each(const Vec4& a, const Vec4& b, F f)
{
    return {f(a[0], b[0]), f(a[1], b[1]), f(a[2], b[2]), f(a[3], b[3])};
}

double dot(const Vec4& a, const Vec4& b, int n)
{
    double sum = 0;
    for (int c = 0; c < n; ++c)
        sum += a[c] * b[c];
    return sum;
}

Vec4 splat(double v) { return {v, v, v, v}; }
// A comparison with NaN is false, so b is returned when either operand is NaN. opSat therefore
// turns NaN into 1.
double minimum(double a, double b) { return a < b ? a : b; }
double maximum(double a, double b) { return a > b ? a : b; }

bool Run::instruction(const std::uint8_t* token)
{
    const Instruction in = decodeInstruction(token);
    const Vec4 a = read(in.source[0]);
    // The second operand of tex has the sampler layout and must not be decoded as a register;
    // SampleTexture() gets its raw bytes instead.
    const Vec4 b = in.opcode == opTex ? zero : read(in.source[1]);
    // The result is gathered here and written at the end, so a destination that is also a source,
    // even a matrix row, is read with its old value.
    Vec4 r = zero;
    switch (in.opcode) {
    case opMov: r = a; break;
    case opAdd: r = each(a, b, [](double x, double y) { return x + y; }); break;
    case opSub: r = each(a, b, [](double x, double y) { return x - y; }); break;
    case opMul: r = each(a, b, [](double x, double y) { return x * y; }); break;
    case opDiv: r = each(a, b, [](double x, double y) { return x / y; }); break;
    case opRcp: r = each(a, a, [](double x, double) { return 1 / x; }); break;
    case opMin: r = each(a, b, minimum); break;
    case opMax: r = each(a, b, maximum); break;
    // Rounding down keeps the result from going negative: -0.25 gives 0.75.
    case opFrc: r = each(a, a, [](double x, double) { return x - std::floor(x); }); break;
    case opSqt: r = each(a, a, [](double x, double) { return std::sqrt(std::fabs(x)); }); break;
    case opRsq: r = each(a, a, [](double x, double) { return 1 / std::sqrt(std::fabs(x)); }); break;
    // The base loses its sign, so -2 to the power 3 gives 8.
    case opPow: r = each(a, b, [](double x, double y) { return std::pow(std::fabs(x), y); }); break;
    case opLog: r = each(a, a, [](double x, double) { return std::log2(std::fabs(x)); }); break;
    case opExp: r = each(a, a, [](double x, double) { return std::exp2(x); }); break;
    case opSin: r = each(a, a, [this](double x, double) { return std::sin(angle(x)); }); break;
    case opCos: r = each(a, a, [this](double x, double) { return std::cos(angle(x)); }); break;
    case opAbs: r = each(a, a, [](double x, double) { return std::fabs(x); }); break;
    case opNeg: r = each(a, a, [](double x, double) { return -x; }); break;
    case opSat: r = each(a, a, [](double x, double) { return maximum(minimum(x, 1), 0); }); break;
    case opSge: r = each(a, b, [](double x, double y) { return x >= y ? 1.0 : 0.0; }); break;
    case opSlt: r = each(a, b, [](double x, double y) { return x < y ? 1.0 : 0.0; }); break;
    case opSeq: r = each(a, b, [](double x, double y) { return x == y ? 1.0 : 0.0; }); break;
    case opSne: r = each(a, b, [](double x, double y) { return x != y ? 1.0 : 0.0; }); break;
    case opDp3: r = splat(dot(a, b, 3)); break;
    case opDp4: r = splat(dot(a, b, 4)); break;
    case opNrm: {
        // Only x, y and z count towards the length, and w becomes 0. A zero vector divides 0 by 0,
        // and write() notes the NaN.
        const double length = std::sqrt(dot(a, a, 3));
        r = {a[0] / length, a[1] / length, a[2] / length, 0};
        break;
    }
    case opCrs:
        r = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0};
        break;
    case opM33:
    case opM44:
    case opM34: {
        // m44 has four rows of four, m34 three rows of four and m33 three of three. With three
        // rows, w stays 0.
        const int rows = in.opcode == opM44 ? 4 : 3;
        const int columns = in.opcode == opM33 ? 3 : 4;
        for (int row = 0; row < rows; ++row)
            r[row] = dot(a, read(in.source[1], row), columns);
        break;
    }
    case opKil:
        // Zero does not kill, nor does NaN. The run goes on after a kill, and nothing is written
        // because kil has no destination.
        if (a[0] < 0)
            m_.killed = true;
        return true;
    case opTex:
        r = SampleTexture(token + 16, a);
        break;
    default:
        return false;
    }
    write(in.destination, r);
    return true;
}

}

// Computes a texel from the coordinates instead of looking one up, so the interpreter and the
// device's sampler get the same one. The sampler number shifts x and w: at coordinates 0, sampler
// 0 with dimension 0 gives (sin 1, 1, 0, cos 1).
Vec4 SampleTexture(const std::uint8_t* operand, const Vec4& c)
{
    const SamplerOperand sampler = decodeSampler(operand);
    const double s = sampler.number + 1;
    const double z = sampler.dimension() == 0 ? 0 : c[2];
    Vec4 texel = {std::sin(3 * c[0] + 1.3 * c[1] + s), std::cos(2 * c[0] - c[1] + z), std::sin(c[0] * c[1] + 0.5 * z),
        std::cos(c[0] + 2 * c[1] - z + s)};
    // The flag asks for the texel before the format's changes, for a program that applies them
    // itself.
    if (sampler.special() & specialLegalised)
        return texel;
    switch (sampler.format()) {
    case formatDxt1: texel[3] = 1; break;
    case formatOneChannel: texel[1] = texel[2] = 0; break;
    case formatTwoChannels: texel[2] = 0; break;
    default: break;
    }
    return texel;
}

// Works on the machine in place, so a caller who needs the inputs again must copy them first.
// False means an unknown opcode, with the effects of earlier instructions left in the machine; a
// killed run still returns true.
bool RunVuld(const std::uint8_t* bytes, std::size_t length, VuldMachine& machine)
{
    Run run(machine);
    for (std::size_t k = 0; k < tokenCount(length); ++k)
        if (!run.instruction(tokenAt(bytes, k)))
            return false;
    return true;
}

}
