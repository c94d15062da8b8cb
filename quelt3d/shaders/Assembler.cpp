// The Vuld assembler: instructions split into tokens, operands parsed into 24-byte tokens.
#include "quelt3d/shaders/Assembler.h"

#include "quelt3d/shaders/AssemblyText.h"
#include "quelt3d/shaders/Legaliser.h"
#include "quelt3d/shaders/Validator.h"
#include "quelt3d/shaders/VuldFormat.h"
#include "quelt3d/shaders/VuldOpcodes.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

namespace quelt3d::shaders {

namespace {

using namespace vuldErrors;

// Thrown by fail and caught in Assemble. Position and length count bytes in the whole source text,
// so they can be reported unchanged. The validator and the legaliser throw plain int codes
// instead.
struct TextError {
    int code;
    std::size_t position;
    std::size_t length;
};

// The text is a view into the source, so a token must not outlive it. The position is an offset in
// the whole source, not in the instruction.
struct Token {
    std::size_t position;
    std::string_view text;
};

[[noreturn]] void fail(int code, std::size_t position, std::size_t length) { throw TextError{code, position, length}; }
[[noreturn]] void fail(int code, const Token& token) { fail(code, token.position, token.text.size()); }

bool isOpening(char c) { return c == '(' || c == '<' || c == '['; }
bool isClosing(char c) { return c == ')' || c == '>' || c == ']'; }

// Splits text at token separators outside brackets.
std::vector<Token> tokenize(std::string_view text, std::size_t base, bool brackets)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text::isTokenSeparator(text[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        int depth = 0;
        // Inside brackets a separator does not end the token, so a sampler's whole flag list stays
        // together. With `brackets` false, the mode used for the inside of that list, each
        // separator splits.
        for (; i < text.size() && (depth > 0 || !text::isTokenSeparator(text[i])); ++i) {
            if (!brackets)
                continue;
            if (isOpening(text[i]))
                ++depth;
            else if (isClosing(text[i]) && --depth < 0)
                fail(unmatchedBracket, base + start, i + 1 - start);
        }
        // Stored before the depth check so that the error can take its span from the token. An
        // unclosed bracket has by then taken in the rest of the text.
        tokens.push_back({base + start, text.substr(start, i - start)});
        if (depth > 0)
            fail(unmatchedBracket, tokens.back());
    }
    return tokens;
}

int componentOf(char c)
{
    // Both spellings share an order, so the index modulo 4 is the component: z is 2, and b, at
    // index 6, is 2 as well.
    static constexpr std::string_view letters = "xyzwrgba";
    const std::size_t found = letters.find(c);
    return found == std::string_view::npos ? -1 : int(found % 4);
}

struct RegisterName {
    std::uint8_t type = 0;
    std::uint16_t number = 0;
};

// Reads a register name from the start of `text`, advancing `i` past it.
RegisterName parseRegister(std::string_view text, std::size_t& i, const Token& token)
{
    // Both output names give register 0 of the output type, whichever kind of program is being
    // assembled.
    if (text.substr(0, 2) == "op" || text.substr(0, 2) == "oc") {
        i = 2;
        return {outputRegister, 0};
    }
    if (text.size() < 2 || (text[0] != 'v' && text[0] != 'f'))
        fail(invalidRegister, token);
    RegisterName name;
    static constexpr std::string_view kinds = "acts";
    // The position in "acts" doubles as the register type for a, c and t; s is mapped separately.
    // In "v0" the second character is not in the list, so the name is a varying and its digits
    // start at index 1. The same form with f is refused.
    const std::size_t kind = kinds.find(text[1]);
    if (kind != std::string_view::npos) {
        name.type = kind == 3 ? std::uint8_t(samplerRegister) : std::uint8_t(kind);
        i = 2;
    } else if (text[0] == 'v') {
        name.type = varyingRegister;
        i = 1;
    } else {
        fail(invalidRegister, token);
    }
    // Without digits the number stays 0. Checking the limit at each digit keeps the sum at 655359
    // or less, so a long run of digits cannot overflow.
    std::uint32_t number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + std::uint32_t(text[i] - '0');
        if (number > 0xFFFF)
            fail(invalidRegister, token);
    }
    name.number = std::uint16_t(number);
    return name;
}

// A swizzle written as "." and one to four letters; the last letter repeats.
std::uint8_t parseSwizzle(std::string_view rest, const Token& token)
{
    if (rest.empty())
        return identitySwizzle;
    if (rest[0] != '.' || rest.size() < 2 || rest.size() > 5)
        fail(unexpectedSwizzle, token);
    // Two bits per component, lowest first. ".xy" reads as x, y, y, y: 0 + 4 + 16 + 64 = 0x54.
    std::uint8_t swizzle = 0;
    int component = 0;
    for (std::size_t c = 0; c < 4; ++c) {
        if (c + 1 < rest.size()) {
            component = componentOf(rest[c + 1]);
            if (component < 0)
                fail(unexpectedSwizzle, token);
        }
        swizzle |= std::uint8_t(component << (2 * c));
    }
    return swizzle;
}

std::uint8_t parseMask(std::string_view rest, const Token& token)
{
    if (rest.empty())
        return fullMask;
    if (rest[0] != '.')
        fail(unexpectedMask, token);
    // One bit per component, so order and repeats make no difference: ".xw" and ".wx" both give 1
    // + 8 = 9.
    std::uint8_t mask = 0;
    for (char c : rest.substr(1)) {
        const int component = componentOf(c);
        if (component < 0)
            fail(unexpectedMask, token);
        mask |= std::uint8_t(1u << component);
    }
    return mask;
}

// The index operand inside brackets: register, optional swizzle, optional signed offset.
void parseIndex(std::string_view index, const Token& token, SourceOperand& operand)
{
    std::size_t i = 0;
    const RegisterName name = parseRegister(index, i, token);
    // The sign ends the swizzle: "va0.x+4" splits into register va0, swizzle ".x" and offset 4.
    std::size_t end = index.find_first_of("+-", i);
    if (end == std::string_view::npos)
        end = index.size();
    // Replaces the number parsed before the bracket: an indirect operand stores the index
    // register's number here, while its type still names the register file being indexed. Of the
    // index swizzle, the first component alone is kept.
    operand.number = name.number;
    operand.indexType = name.type;
    operand.indexSelect = std::uint8_t(swizzleSelect(parseSwizzle(index.substr(i, end - i), token), 0));
    operand.indirect = indirectFlag;
    if (end == index.size())
        return;
    const bool negative = index[end] == '-';
    // The offset must fit a signed byte. The loop lets 128 through because -128 is valid; +128 is
    // refused once the sign is taken into account.
    std::uint32_t magnitude = 0;
    std::size_t d = end + 1;
    for (; d < index.size() && index[d] >= '0' && index[d] <= '9'; ++d) {
        magnitude = magnitude * 10 + std::uint32_t(index[d] - '0');
        if (magnitude > 128)
            fail(unexpectedIndirect, token);
    }
    if (d != index.size())
        fail(unexpectedSwizzle, token);
    if (!negative && magnitude > 127)
        fail(unexpectedIndirect, token);
    operand.offset = std::int8_t(negative ? -std::int32_t(magnitude) : std::int32_t(magnitude));
}

SourceOperand parseSource(const Token& token, std::uint8_t flags)
{
    if (token.text.size() < 2)
        fail(missingToken, token);
    SourceOperand operand;
    std::size_t i = 0;
    const RegisterName name = parseRegister(token.text, i, token);
    operand.type = name.type;
    operand.number = name.number;
    std::string_view rest = token.text.substr(i);
    if (!rest.empty() && rest[0] == '[') {
        if (flags & sourceFlags::noIndirect)
            fail(unexpectedIndirect, token);
        // What follows the closing bracket is parsed as the operand's own swizzle, separate from
        // the one inside that selects the index component.
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos)
            fail(unmatchedBracket, token);
        parseIndex(rest.substr(1, close - 1), token, operand);
        rest = rest.substr(close + 1);
    }
    operand.swizzle = parseSwizzle(rest, token);
    return operand;
}

DestinationOperand parseDestination(const Token& token)
{
    if (token.text.size() < 2)
        fail(missingToken, token);
    std::size_t i = 0;
    const RegisterName name = parseRegister(token.text, i, token);
    return {name.number, parseMask(token.text.substr(i), token), name.type};
}

// The new byte is (old & keep) | set, so one byte can hold two independent settings.
struct SamplerKeyword {
    std::string_view word;
    int byte;         // operand byte the keyword sets
    std::uint8_t keep; // bits of that byte it leaves alone
    std::uint8_t set;
};

// Keywords of one group clear the same bits, so the last one written wins. "linear" makes byte 7
// 0x10 and "miplinear" then makes it 0x12. "centroid" and "ignoresampler" keep everything and add
// up to 0x05.
constexpr SamplerKeyword samplerKeywords[] = {
    {"2d", 5, 0x0F, 0x00}, {"cube", 5, 0x0F, 0x10}, {"3d", 5, 0x0F, 0x20},
    {"clamp", 6, 0x0F, 0x00}, {"repeat", 6, 0x0F, 0x10},
    {"nearest", 7, 0x0F, 0x00}, {"linear", 7, 0x0F, 0x10},
    {"nomip", 7, 0xF0, 0x00}, {"mipnone", 7, 0xF0, 0x00}, {"mipnearest", 7, 0xF0, 0x01}, {"miplinear", 7, 0xF0, 0x02},
    {"centroid", 6, 0xFF, 0x01}, {"ignoresampler", 6, 0xFF, 0x04},
    {"rgba", 5, 0xF0, 0x00}, {"dxt1", 5, 0xF0, 0x01}, {"dxt5", 5, 0xF0, 0x02}, {"video", 5, 0xF0, 0x03},
};

void applySamplerWord(const Token& word, std::uint8_t (&operand)[8])
{
    for (const SamplerKeyword& keyword : samplerKeywords) {
        if (keyword.word == word.text) {
            operand[keyword.byte] = std::uint8_t((operand[keyword.byte] & keyword.keep) | keyword.set);
            return;
        }
    }
    // A word that is not a keyword must be a number in full: the end pointer check refuses "1.5x",
    // where parsing stops early.
    double value = 0;
    const char* end = word.text.data() + word.text.size();
    const auto parsed = std::from_chars(word.text.data(), end, value);
    if (parsed.ec != std::errc() || parsed.ptr != end)
        fail(unknownTextureFlag, word);
    // Written as a negated range test so that NaN, which from_chars can return, is refused too.
    if (!(value >= -8.0 && value <= 8.0))
        fail(biasOutOfRange, word);
    // Stored in eighths as a signed byte: 1.5 becomes 12, -0.5 becomes -4 (0xFC), and the limit of
    // 8 becomes 64. Finer fractions are cut towards zero.
    operand[2] = std::uint8_t(std::int8_t(value * 8.0));
}

void parseSamplerFlags(const Token& token, SourceOperand& sampler)
{
    const std::string_view text = token.text;
    if (text.size() < 2 || text.front() != '<' || text.back() != '>')
        fail(unmatchedBracket, token);
    // The sampler is laid out in its encoded form so that keywords can patch single bytes, then
    // decoded back. The zeros are the defaults: 2d, clamp, nearest, nomip, rgba and no bias.
    std::uint8_t operand[8] = {std::uint8_t(sampler.number), std::uint8_t(sampler.number >> 8), 0, identitySwizzle,
        sampler.type, 0, 0, 0};
    // The inner text starts one byte after the token, past the "<", so the base moves by one to
    // keep error positions exact.
    for (const Token& word : tokenize(text.substr(1, text.size() - 2), token.position + 1, false))
        applySamplerWord(word, operand);
    sampler = decodeSource(operand);
}

Instruction parseInstruction(std::string_view text, std::size_t position, std::size_t length)
{
    // The whole instruction is split before its mnemonic is looked up, so an unmatched bracket is
    // reported ahead of an unknown opcode.
    const std::vector<Token> tokens = tokenize(text.substr(position, length), position, true);
    std::size_t next = 0;
    // Running out of tokens blames the whole instruction, as there is no token to point at.
    auto take = [&]() -> const Token& {
        if (next >= tokens.size())
            fail(missingToken, position, length);
        return tokens[next++];
    };
    const Token& mnemonic = take();
    if (mnemonic.text.size() != 3)
        fail(missingToken, mnemonic);
    Instruction instruction;
    const VuldOpcodeInfo* info = nullptr;
    // Keeps the first row that matches, even if a later one has the same mnemonic.
    for (const VuldOpcodeInfo& row : vuldOpcodes)
        if (!info && mnemonic.text == std::string_view(row.mnemonic, 3))
            info = &row;
    if (!info)
        fail(invalidOpcode, mnemonic.position, 3);
    instruction.opcode = info->opcode;
    // Operands are taken in written order, destination first, then the sources the opcode row
    // uses; a changed order here would assign tokens to the wrong operands.
    if (!(info->flags & opcodeFlags::noDestination))
        instruction.destination = parseDestination(take());
    for (int s = 0; s < 2; ++s)
        if (info->source[s] != sourceFlags::unused)
            instruction.source[s] = parseSource(take(), info->source[s]);
    // The flag list modifies the sampler already parsed into source 1, so this has to follow the
    // source loop.
    if (instruction.opcode == opTex) {
        if (next >= tokens.size())
            fail(missingToken, position, length);
        parseSamplerFlags(tokens[next++], instruction.source[1]);
    }
    if (next < tokens.size())
        fail(extraToken, tokens[next]);
    return instruction;
}

std::vector<std::uint8_t> assembleText(std::string_view text, std::uint8_t programType)
{
    std::vector<std::uint8_t> program(headerSize);
    encodeHeader(program.data(), 1, programType);
    std::size_t position = 0;
    while ((position = text::skipToInstruction(text, position)) < text.size()) {
        const std::size_t length = text::instructionLength(text, position);
        // A zero length would leave the position where it is and repeat the loop forever.
        if (length == 0)
            break;
        if (length < 9)
            fail(lineTooShort, position, length);
        const Instruction instruction = parseInstruction(text, position, length);
        // The write address is computed after the resize, which may move the buffer.
        program.resize(program.size() + tokenSize);
        encodeInstruction(instruction, program.data() + program.size() - tokenSize);
        position += length;
    }
    return program;
}

// The trial legalisation's verdict: 0 when the program can be translated.
int trialLegalisation(const std::uint8_t* bytes, std::size_t length, std::uint8_t programType)
{
    const std::uint64_t flags =
        programType == fragmentProgram ? legalise::trialFragmentFlags : legalise::trialVertexFlags;
    // Discarded afterwards; the trial is run for its verdict. A false return and a thrown code
    // both end up as an error code.
    std::vector<std::uint8_t> rewritten;
    try {
        LegaliseOptions options;
        options.raiseValidation = true;
        return LegaliseProgram(bytes, length, flags, rewritten, options) ? 0 : translationFailed;
    } catch (int code) {
        return code;
    }
}

}

// Instructions are counted from 1, so 0 or less gives an empty span. A number past the end gives
// the last instruction found.
void InstructionTextSpan(const char* source, std::int32_t instruction, std::int32_t& position, std::int32_t& length)
{
    position = 0;
    length = 0;
    if (!source)
        return;
    const std::string_view text(source);
    std::size_t at = 0;
    std::size_t size = 0;
    for (std::int32_t n = 0; n < instruction; ++n) {
        at = text::skipToInstruction(text, at + size);
        if (at >= text.size())
            break;
        size = text::instructionLength(text, at);
        if (size == 0)
            break;
        position = std::int32_t(at);
        length = std::int32_t(size);
    }
}

// Runs parsing, validation and trial legalisation, stopping at the first that fails. The caller
// owns `bytes` and frees it with delete[]; it stays null for null text or a parse error.
VuldError Assemble(const char* text, std::uint8_t programType, std::uint8_t*& bytes, std::size_t& length)
{
    bytes = nullptr;
    length = 0;
    VuldError result;
    result.shaderType = programType;
    if (!text) {
        result.code = internalError;
        return result;
    }
    std::vector<std::uint8_t> program;
    try {
        program = assembleText(text, programType);
    } catch (const TextError& error) {
        result.code = error.code;
        result.position = std::int32_t(error.position);
        result.length = std::int32_t(error.length);
        return result;
    }
    // Handed out before validation, so the caller can receive a program together with an error
    // code.
    bytes = new std::uint8_t[program.size()];
    std::memcpy(bytes, program.data(), program.size());
    length = program.size();
    // Declared outside the try because the handler uses the instruction number recorded here to
    // find the offending text.
    ValidationRecord record;
    try {
        ValidateProgram(bytes, length, false, 2, record);
    } catch (int code) {
        result.code = code;
        InstructionTextSpan(text, record.instruction, result.position, result.length);
        return result;
    }
    result.code = trialLegalisation(bytes, length, programType);
    return result;
}

}
