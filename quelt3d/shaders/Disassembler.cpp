// The Vuld disassembler: one line per instruction token after a header comment.
#include "quelt3d/shaders/Disassembler.h"

#include "quelt3d/shaders/ShaderText.h"
#include "quelt3d/shaders/VuldFormat.h"
#include "quelt3d/shaders/VuldNames.h"
#include "quelt3d/shaders/VuldOpcodes.h"

namespace quelt3d::shaders {

namespace {

constexpr VuldOpcodeInfo unknownOpcode = {"???", 0, 0x0001, {0, 0}};

class Printer {
public:
    Printer(std::uint8_t programType, bool rgba)
        : programLetter_(programType == fragmentProgram ? 'f' : 'v'), programType_(programType),
          components_(rgba ? names::rgba : names::xyzw)
    {
    }

    void header(std::uint32_t version);
    void instruction(const std::uint8_t* token);
    char* release() { return text_.release(); }

private:
    void destination(const DestinationOperand& destination);
    void source(const SourceOperand& source, std::uint8_t flags);
    void registerName(std::uint8_t type, std::uint16_t number);
    void sampler(const SamplerOperand& sampler);
    void mask(std::uint8_t mask);

    ShaderText text_;
    char programLetter_;
    std::uint8_t programType_;
    const char* components_;
    int depth_ = 0;
};

void Printer::header(std::uint32_t version)
{
    text_.append(programType_ == fragmentProgram ? "//fragment" : "//vertex");
    text_.appendFormat(" program (vuld %d)\n", int(version));
}

void Printer::instruction(const std::uint8_t* token)
{
    const Instruction instruction = decodeInstruction(token);
    const VuldOpcodeInfo* found = opcodeInfo(instruction.opcode);
    const VuldOpcodeInfo& info = found ? *found : unknownOpcode;
    // Closing is applied before the tabs and opening after them, so an opcode with both flags
    // stands one level left of the lines it separates.
    if (info.flags & opcodeFlags::closesBlock)
        --depth_;
    for (int level = 0; level < depth_; ++level)
        text_.append('\t');
    if (info.flags & opcodeFlags::opensBlock)
        ++depth_;
    text_.append(info.mnemonic, 3);
    text_.append(' ');
    // Becomes true once an operand is printed, so an opcode without a destination starts with its
    // first source and no comma.
    bool separate = false;
    if (!(info.flags & opcodeFlags::noDestination)) {
        destination(instruction.destination);
        separate = true;
    }
    for (int s = 0; s < 2; ++s) {
        if (info.source[s] == sourceFlags::unused)
            continue;
        if (separate)
            text_.append(", ");
        separate = true;
        // A sampler has a layout of its own, so it is decoded afresh from byte 16 of the token and
        // not taken from the decoded sources.
        if (info.source[s] & sourceFlags::sampler)
            sampler(decodeSampler(token + 16));
        else
            source(instruction.source[s], info.source[s]);
    }
    text_.append('\n');
}

void Printer::destination(const DestinationOperand& destination)
{
    if (destination.type == outputRegister) {
        if (destination.number == 0)
            text_.append(programType_ == fragmentProgram ? "oc" : "op");
    } else {
        registerName(destination.type, destination.number);
    }
    // A mask is written only when it leaves out a component; bits above the low four are ignored
    // in this test.
    if ((destination.mask & fullMask) != fullMask)
        mask(destination.mask);
}

void Printer::registerName(std::uint8_t type, std::uint16_t number)
{
    if (type == varyingRegister)
        text_.appendFormat("v%d", int(number));
    else
        text_.appendFormat("%c%c%d", programLetter_, names::registerLetter(type), int(number));
}

void Printer::source(const SourceOperand& source, std::uint8_t flags)
{
    // In an indirect source, type says which registers are indexed, while number, indexType and
    // indexSelect name the register component that holds the index.
    if (source.isIndirect()) {
        if (source.type == varyingRegister)
            text_.append("v[");
        else
            text_.appendFormat("%c%c[", programLetter_, names::registerLetter(source.type));
        registerName(source.indexType, source.number);
        const int offset = source.offset;
        text_.appendFormat(".%c%c%d]", components_[source.indexSelect & 3], offset < 0 ? '-' : '+',
            offset < 0 ? -offset : offset);
    } else {
        registerName(source.type, source.number);
    }
    // Identity is left unwritten only for a source with the read flag; other sources get all four
    // letters even then.
    if (source.swizzle == identitySwizzle && (flags & sourceFlags::read))
        return;
    text_.append('.');
    // Two bits per component, lowest first: 0xC9 selects 1, 2, 0, 3 and prints as yzxw.
    for (int c = 0; c < 4; ++c)
        text_.append(components_[swizzleSelect(source.swizzle, c)]);
}

void Printer::sampler(const SamplerOperand& sampler)
{
    text_.appendFormat("%cs%d <", programLetter_, int(sampler.number));
    if (sampler.format() != formatRgba)
        text_.appendFormat("%s, ", names::nameOf(names::formats, sampler.format()));
    text_.append(names::nameOf(names::dimensions, sampler.dimension()));
    if (!(sampler.special() & specialIgnoreSampler))
        text_.appendFormat(", %s, %s, %s", names::nameOf(names::filters, sampler.filter()),
            names::nameOf(names::mipmaps, sampler.mipmap()), names::nameOf(names::wrappings, sampler.wrap()));
    if (sampler.special() & specialCentroid)
        text_.append(", centroid");
    if (sampler.special() & specialIgnoreSampler)
        text_.append(", ignoresampler");
    // The bias is stored in eighths, so 4 prints as one half; zero is left out.
    if (sampler.bias != 0)
        text_.appendFormat(", %f", sampler.bias / 8.0);
    text_.append('>');
}

void Printer::mask(std::uint8_t mask)
{
    text_.append('.');
    // Bit 0 is the first component: 0x5 gives .xz, or .rb with colour names.
    for (int c = 0; c < 4; ++c)
        if (mask & (1u << c))
            text_.append(components_[c]);
}

}

char* Disassemble(const std::uint8_t* bytes, std::size_t length, bool rgba)
{
    // Version and program type are read from this zeroed copy, so those reads need no length check
    // of their own.
    std::uint8_t header[headerSize] = {};
    for (std::size_t i = 0; i < headerSize && i < length && bytes; ++i)
        header[i] = bytes[i];
    Printer printer(header[6], rgba);
    printer.header(readU32(header + 1));
    // A null input yields the header line alone, whatever length says.
    const std::size_t count = bytes ? tokenCount(length) : 0;
    for (std::size_t k = 0; k < count; ++k)
        printer.instruction(tokenAt(bytes, k));
    return printer.release();
}

}
