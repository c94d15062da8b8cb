// Assembly text: errors with their spans, operands and sampler keywords, disassembly and round trips.
#include "quelt3d/shaders/Assembler.h"
#include "quelt3d/shaders/Disassembler.h"
#include "quelt3d/shaders/ShaderText.h"
#include "quelt3d/shaders/VuldFormat.h"
#include "quelt3d/shaders/VuldOpcodes.h"
#include "quelt3d/shaders/tests/TestPrograms.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace {

using namespace quelt3d::shaders;
using namespace quelt3d::shaders::testing;

// Runs short shader texts through the assembler and disassembler and compares error spans, token
// bytes and printed text with fixed values. Cases that may fail go through assemble, which keeps
// the error beside a copy of the bytes, while later tests build their input with assembled and
// read fields back at fixed offsets. A program is a 7-byte header followed by 24 bytes per
// instruction, and at(instruction, byte) indexes into that layout, so a change of layout breaks
// the patched bytes as well as the expected sizes. The last test exercises the text buffer by
// itself, including its exact growth steps.
constexpr std::uint8_t V = vertexProgram, F = fragmentProgram;

struct Assembled {
    // handedOut records whether Assemble returned a buffer at all, which an empty bytes vector
    // could not tell apart from a buffer of length zero.
    VuldError error;
    std::vector<std::uint8_t> bytes;
    bool handedOut;
};

Assembled assemble(const std::string& text, std::uint8_t type)
{
    std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    const VuldError error = Assemble(text.c_str(), type, bytes, length);
    // The caller owns the array that Assemble returns, so it is wrapped at once and freed after
    // its contents are copied into the vector.
    const std::unique_ptr<std::uint8_t[]> owned(bytes);
    return {error, owned ? std::vector<std::uint8_t>(owned.get(), owned.get() + length) : std::vector<std::uint8_t>{},
        owned != nullptr};
}

// Disassemble also returns an array that the caller must free; the returned string is a copy made
// before the array goes.
std::string disassemble(const std::vector<std::uint8_t>& bytes, bool rgba = false)
{
    const std::unique_ptr<char[]> text(Disassemble(bytes.data(), bytes.size(), rgba));
    return text.get();
}

// One failing or passing text with the expected error. Position and length count characters from
// the start of the whole text, not from the start of the line.
struct TextCase {
    const char* text;
    std::uint8_t type;
    int code;
    int position;
    int length;
};

TEST(Assemble, ReportsTextErrorsWithTheirSpans)
{
    // Some errors span the whole instruction and others just the operand or option at fault. In
    // the kil case with comments, 2 blanks, 7 comment characters, a newline and a tab put the
    // instruction at 11, and its length of 8 includes the blank before the second comment. The
    // numeric cases sit just past the accepted limits: offsets 128 and -129 fail, while 127 and
    // -128 pass in the round trip below. The first case expects no error, since the comma between
    // operands may be left out.
    const TextCase cases[] = {
        {"mov op va0", V, 0, 0, 0},
        {"kil ft0", F, 3, 0, 7},
        {"  // note\n\tkil ft0 // why", F, 3, 11, 8},
        {"mov vt0, va0 extra", V, 6, 13, 5},
        {"movx vt0, va0", V, 4, 0, 4},
        {"foo vt0, va0", V, 2, 0, 3},
        {"mov op, va0\nfoo vt0, va0", V, 2, 12, 3},
        {"mov op       ", V, 4, 0, 13},
        {"mov op, x", V, 4, 8, 1},
        {"mov xt0, va0", V, 7, 4, 3},
        {"mov fx0, va0", F, 7, 4, 3},
        {"mov vt0.q, va0", V, 9, 4, 5},
        {"mov vt0x, va0", V, 9, 4, 4},
        {"mov vt0, va0.xyzwx", V, 10, 9, 9},
        {"mov vt0, va0q", V, 10, 9, 4},
        {"mov vt0, va0.", V, 10, 9, 4},
        {"tex ft0, v0[fa1], fs0 <2d>", F, 11, 9, 7},
        {"mov vt0, vc[va1.x]]", V, 5, 9, 10},
        {"mov vt0, vc[va1.x", V, 5, 9, 8},
        {"tex ft0, v0, fs0", F, 4, 0, 16},
        {"tex ft0, v0, fs0 2d", F, 5, 17, 2},
        {"tex ft0, v0, fs0 <2d, bias9>", F, 12, 22, 5},
        {"tex ft0, v0, fs0 <2d, 9>", F, 13, 22, 1},
        {"tex ft0, v0, fs0 <2d, -8.5>", F, 13, 22, 4},
        {"mov vt65536, va0", V, 7, 4, 7},
        {"mov vt0, vc[va0.x+128]", V, 11, 9, 13},
        {"mov vt0, vc[va0.x-129]", V, 11, 9, 13},
    };
    for (const TextCase& c : cases) {
        const Assembled result = assemble(c.text, c.type);
        EXPECT_EQ(result.error.code, c.code) << c.text;
        EXPECT_EQ(result.error.position, c.position) << c.text;
        EXPECT_EQ(result.error.length, c.length) << c.text;
        EXPECT_EQ(result.error.shaderType, c.type) << c.text;
        // A text error must leave no buffer behind, unlike a validation failure, which still hands
        // out the byte code.
        if (c.code != 0) {
            EXPECT_FALSE(result.handedOut) << c.text;
        }
    }
    // The outputs start with a non-null pointer and a non-zero length, so the checks prove that
    // Assemble resets both even when the text is null. The pointer is compared but not
    // dereferenced.
    std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(1);
    std::size_t length = 5;
    EXPECT_EQ(Assemble(nullptr, V, bytes, length).code, 1);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(length, 0u);
}

TEST(Assemble, HandsOutByteCodeWhenValidationFailsAndNamesTheInstruction)
{
    const Assembled result = assemble("mov vt0, va0\n  // comment\n\n  add vt1, vc0, vc1 ; \nmov op, vt1", V);
    EXPECT_EQ(result.error.code, 3625);
    EXPECT_EQ(result.error.position, 29);
    EXPECT_EQ(result.error.length, 20);
    ASSERT_TRUE(result.handedOut);
    // All three instructions are encoded, including the one that validation rejects: 7 + 3 * 24 =
    // 79 bytes.
    EXPECT_EQ(result.bytes.size(), 7u + 3 * 24);

    // A text with nothing but a comment assembles to the bare header. Validation then fails, and
    // with no instruction to point at the position is 0.
    const Assembled empty = assemble("  // nothing\n", F);
    EXPECT_EQ(empty.error.code, 3615);
    EXPECT_EQ(empty.error.position, 0);
    EXPECT_EQ(empty.bytes, (std::vector<std::uint8_t>{0xA0, 1, 0, 0, 0, 0xA1, 1}));
}

TEST(Assemble, EncodesOperands)
{
    // Three instructions cover a matrix with indirect rows, a partial mask with a short swizzle,
    // and a negative offset.
    const std::vector<std::uint8_t> bytes = assembled("m44 op, va0, vc[va1.y+4]\nmov vt3.wx, v7.zy\nmov op, vc[vt3.x-3]", V);
    const Instruction matrix = decodeInstruction(tokenAt(bytes.data(), 0));
    EXPECT_EQ(matrix.opcode, opM44);
    EXPECT_EQ(matrix.destination.type, outputRegister);
    EXPECT_EQ(matrix.destination.mask, 0xF);
    const SourceOperand& rows = matrix.source[1];
    EXPECT_EQ(rows.indirect, 0x80);
    EXPECT_EQ(rows.type, constantRegister);
    EXPECT_EQ(rows.indexType, attributeRegister);
    // For an indirect operand, number and indexType describe the register inside the brackets,
    // here va1, while type stays that of the constants being read. indexSelect counts from x = 0,
    // so y is 1.
    EXPECT_EQ(rows.number, 1);
    EXPECT_EQ(rows.indexSelect, 1);
    EXPECT_EQ(rows.offset, 4);
    EXPECT_EQ(rows.swizzle, identitySwizzle);

    const Instruction move = decodeInstruction(tokenAt(bytes.data(), 1));
    EXPECT_EQ(move.destination.number, 3);
    // The mask has one bit per component, x = 1 up to w = 8, so .wx gives 8 + 1 = 9 whatever order
    // the letters come in.
    EXPECT_EQ(move.destination.mask, 0x9);
    EXPECT_EQ(move.source[0].type, varyingRegister);
    EXPECT_EQ(move.source[0].number, 7);
    // Two bits per component, the first in the lowest bits. The last letter fills the missing
    // places, so .zy becomes z y y y, or 2 + 4 + 16 + 64 = 0x56.
    EXPECT_EQ(move.source[0].swizzle, 0x5 << 2 | 0x2 | 0x10 | 0x40);  // z y y y
    EXPECT_EQ(decodeInstruction(tokenAt(bytes.data(), 2)).source[0].offset, -3);

    // A register without a number means number 0, a single swizzle letter is repeated in all four
    // places, and rgba names the same components as xyzw.
    const std::vector<std::uint8_t> bare = assembled("mov vt0.rgba, va.x", V);
    const Instruction plain = decodeInstruction(tokenAt(bare.data(), 0));
    EXPECT_EQ(plain.source[0].number, 0);
    EXPECT_EQ(plain.source[0].swizzle, 0);
    EXPECT_EQ(plain.destination.mask, 0xF);
}

TEST(Assemble, SetsSamplerFieldsFromKeywords)
{
    // The bias is stored in eighths and cut toward zero: 0.5 gives 4, -8 gives -64, 0.3 gives 2
    // from 2.4, and -0.2 gives -1 from -1.6. Of two keywords for the same field the later one
    // wins, so "linear, nearest" ends as nearest and "8, 0.3" keeps 0.3. Commas between keywords
    // are optional.
    struct Case {
        const char* flags;
        std::uint8_t bias, formatDimension, specialWrap, mipFilter;
    } cases[] = {
        {"<2d, linear, miplinear, repeat, 0.5>", 4, 0x00, 0x10, 0x12},
        {"<>", 0, 0x00, 0x00, 0x00},
        {"<cube dxt5 mipnearest>", 0, 0x12, 0x00, 0x01},
        {"<3d, video, ignoresampler, centroid, -8>", std::uint8_t(-64), 0x23, 0x05, 0x00},
        {"<linear, nearest, dxt1, rgba, miplinear, nomip, 8, 0.3>", 2, 0x00, 0x00, 0x00},
        {"<repeat, clamp, mipnone, -0.2>", std::uint8_t(-1), 0x00, 0x00, 0x00},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = assembled(std::string("tex ft0, v0, fs5 ") + c.flags, F);
        // The sampler operand takes bytes 16 to 23 of the token, so the indices below are relative
        // to byte 16. The last three bytes each pack two fields, one per half: dxt5 with cube
        // gives 0x12, the format low and the dimension high.
        const std::uint8_t* sampler = bytes.data() + at(0, 16);
        EXPECT_EQ(readU16(sampler), 5) << c.flags;
        EXPECT_EQ(sampler[2], c.bias) << c.flags;
        EXPECT_EQ(sampler[3], identitySwizzle) << c.flags;
        EXPECT_EQ(sampler[4], samplerRegister) << c.flags;
        EXPECT_EQ(sampler[5], c.formatDimension) << c.flags;
        EXPECT_EQ(sampler[6], c.specialWrap) << c.flags;
        EXPECT_EQ(sampler[7], c.mipFilter) << c.flags;
    }
}

TEST(Assemble, TrialLegalisationFailureCarriesNoPosition)
{
    // A rewritten program that can no longer validate: a matrix whose rows run past the offset range.
    const Assembled result = assemble("m33 vt0.xyz, va0, vc[va1.x+126]\nmov op, vt0.xyzz", V);
    EXPECT_EQ(result.error.code, 0);  // full rows: no split under the vertex word
    // The partial mask .xy makes the legaliser split the matrix into four row products with
    // offsets 126 to 129, and 128 is already past the largest offset of 127. The text and its byte
    // code are valid by themselves, so the bytes are still handed out, with no instruction named.
    const Assembled split = assemble("m44 vt0.xy, va0, vc[va1.x+126]\nmov op, vt0.xyyy", V);
    EXPECT_EQ(split.error.code, 3613);
    EXPECT_EQ(split.error.position, 0);
    EXPECT_EQ(split.error.length, 0);
    EXPECT_TRUE(split.handedOut);
}

TEST(InstructionTextSpan, FindsTheNthInstruction)
{
    // Instructions are counted from 1, and number 0 gives an empty span. Comments, blank lines and
    // lone semicolons do not count. Both outputs start at -1 so that a call that wrote nothing
    // would show.
    const char* text = "// head\nmov op, va0 // a\n\n;;  add vt0, va0, vc1\nmov v0, vt0";
    std::int32_t position = -1, length = -1;
    InstructionTextSpan(text, 0, position, length);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(length, 0);
    InstructionTextSpan(text, 1, position, length);
    // The span ends where the comment begins and keeps the blank before it.
    EXPECT_EQ(std::string(text + position, std::size_t(length)), "mov op, va0 ");
    InstructionTextSpan(text, 2, position, length);
    EXPECT_EQ(std::string(text + position, std::size_t(length)), "add vt0, va0, vc1");
    InstructionTextSpan(text, 3, position, length);
    EXPECT_EQ(std::string(text + position, std::size_t(length)), "mov v0, vt0");
    InstructionTextSpan(nullptr, 3, position, length);
    EXPECT_EQ(length, 0);
}

TEST(Disassemble, PrintsTheTextForm)
{
    // An index offset is printed even when it is 0, and the matrix operand of m44 gets its full
    // swizzle, while an ordinary operand with the identity swizzle prints none.
    const std::vector<std::uint8_t> vertex =
        assembled("m44 vt0.xy, va0, vc[va1.y+4]\nmov op, vc[vt0.x-3].wzyx\nmov v2, vc[vt0.x]", V);
    EXPECT_EQ(disassemble(vertex),
        "//vertex program (vuld 1)\n"
        "m44 vt0.xy, va0, vc[va1.y+4].xyzw\n"
        "mov op, vc[vt0.x-3].wzyx\n"
        "mov v2, vc[vt0.x+0]\n");
    // The rgba switch changes the letters of masks, swizzles and index components alike, but not
    // the register names.
    EXPECT_EQ(disassemble(vertex, true),
        "//vertex program (vuld 1)\n"
        "m44 vt0.rg, va0, vc[va1.g+4].rgba\n"
        "mov op, vc[vt0.r-3].abgr\n"
        "mov v2, vc[vt0.r+0]\n");

    // Options come out in a fixed order, format before dimension, whatever order the text had.
    // With ignoresampler the filter, mip and wrap words are left out, and a bias is printed with
    // six decimals.
    const std::vector<std::uint8_t> fragment = assembled(
        "tex ft0, v0, fs0 <2d, linear, miplinear, repeat, -0.5>\n"
        "tex ft1, v1, fs1 <cube, dxt1, ignoresampler>\n"
        "kil ft0.xxxx\nkil ft0.wwww\nmov oc, ft1", F);
    EXPECT_EQ(disassemble(fragment),
        "//fragment program (vuld 1)\n"
        "tex ft0, v0, fs0 <2d, linear, miplinear, repeat, -0.500000>\n"
        "tex ft1, v1, fs1 <dxt1, cube, ignoresampler>\n"
        "kil ft0.xxxx\n"
        "kil ft0.wwww\n"
        "mov oc, ft1\n");

    std::vector<std::uint8_t> odd = assembled("mov vt0, va0\nmov op, vt0\nmov op, vt0\nmov op, vt0", V);
    odd[at(0, 0)] = opDdx;                        // unimplemented rows print no destination
    odd[at(1, 0)] = 99;                            // no such opcode
    odd[at(2, 7)] = 30, odd[at(2, 12)] = 40;      // unknown register letters
    odd[at(3, 4)] = 1;                             // output 1 has no name
    EXPECT_EQ(disassemble(odd),
        "//vertex program (vuld 1)\n"
        "ddx va0\n"
        "??? \n"
        "mov v_0, v_0\n"
        "mov , vt0\n");
}

TEST(Disassemble, ReadsShortInputsSafely)
{
    const std::vector<std::uint8_t> program = assembled("mov op, va0", V);
    std::vector<std::uint8_t> fragmentHeader = {0xA0, 7, 0, 0, 0, 0xA1, 1};
    // The program is 7 + 24 = 31 bytes long, so none of these lengths holds a complete instruction
    // and just the heading is printed.
    for (std::size_t length = 0; length <= 30; ++length) {
        // An exact-size heap copy, so that reading past the end would be caught.
        const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[length ? length : 1]);
        std::copy(program.begin(), program.begin() + std::ptrdiff_t(length), copy.get());
        const std::unique_ptr<char[]> text(Disassemble(copy.get(), length, false));
        // The low byte of the version is at index 1, so it can be read from length 2 on; below
        // that it prints as 0.
        const std::string version = length >= 2 ? "1" : "0";
        EXPECT_EQ(std::string(text.get()), "//vertex program (vuld " + version + ")\n") << length;
    }
    const std::unique_ptr<char[]> fragment(Disassemble(fragmentHeader.data(), 7, false));
    EXPECT_STREQ(fragment.get(), "//fragment program (vuld 7)\n");
    // A null pointer counts as empty input even though the length claims 31 bytes.
    const std::unique_ptr<char[]> none(Disassemble(nullptr, 31, true));
    EXPECT_STREQ(none.get(), "//vertex program (vuld 0)\n");
}

// Valid programs of every operand form: disassembled and assembled again they give the same bytes,
// and assembling a text then disassembling gives its canonical form.
TEST(Disassemble, RoundTripsThroughTheAssembler)
{
    // These texts are already in canonical form, with explicit sampler words and six-decimal
    // biases, because the printed text is compared with them character by character. They include
    // the offsets -128 and 127 at both ends of the range.
    const char* programs[][2] = {
        {"v", "mov vt0.x, va0.yyyy\nmul vt0.yzw, va1.wzyx, vc3\nm34 vt1.xyz, vt0, vc[va2.w-128].xyzw\n"
              "dp4 v0, vc[va3.z+127], va2.xxyz\nseq vt2, va0, vc0\nmov v1, vt2\nsat vt1.w, va3\nmov op, vt1.xyzz\n"},
        {"f", "tex ft0, v0.xyxy, fs3 <dxt5, cube, linear, mipnearest, clamp, 1.250000>\n"
              "tex ft1, v1, fs1 <2d, ignoresampler, -8.000000>\nkil ft0.zzzz\nnrm ft2.xyz, ft1\n"
              "sin ft2.w, ft0.yyyy\nsne ft3, ft2, fc27.zzzz\nmov oc, ft3\n"},
    };
    for (const auto& program : programs) {
        const std::uint8_t type = program[0][0] == 'v' ? V : F;
        const std::vector<std::uint8_t> bytes = assembled(program[1], type);
        ASSERT_EQ(validation(bytes).code, 0) << program[1];
        const std::string text = disassemble(bytes);
        // Drops the heading line, which the source text lacks. The next check assembles the text
        // with its heading, which the assembler skips as a comment.
        EXPECT_EQ(text.substr(text.find('\n') + 1), program[1]);
        EXPECT_EQ(assembled(text, type), bytes);
    }
    // Assembly normalises what it reads.
    EXPECT_EQ(disassemble(assembled("  mov vt0.wzx,va0.x\n;mul vt0 , vt0.xyzw,vc1.yz // c\nmov op, vt0.rgba", V)),
        "//vertex program (vuld 1)\nmov vt0.xzw, va0.xxxx\nmul vt0, vt0, vc1.yzzz\nmov op, vt0\n");
}

TEST(Disassemble, RoundTripsGeneratedValidOperands)
{
    // The seed is fixed and mt19937 gives the same sequence everywhere, so a failing trial can be
    // repeated.
    std::mt19937 random(7);
    int checked = 0;
    for (int trial = 0; trial < 400; ++trial) {
        std::vector<std::uint8_t> bytes = assembled("mov vt0, va0\nmov vt1, va1\nadd op, vt0, vc0", V);
        // Patches the add, the third instruction. The two moves before it write vt0 and vt1, so
        // either temporary chosen below has been written.
        std::uint8_t* token = bytes.data() + at(2, 0);
        token[0] = std::uint8_t(random() % 26);
        token[11] = std::uint8_t(random());             // any swizzle
        token[19] = std::uint8_t(random());
        token[8] = std::uint8_t(random() % 2);          // vt0 or vt1
        token[16] = std::uint8_t(random() % 128);       // any constant
        if (random() % 2) {                             // indirect through an attribute or a temporary
            // Once the operand is indirect, byte 16 no longer names a constant but the index
            // register: va0 to va7, or vt0 and vt1 for a temporary. Byte 18 is the signed offset.
            token[16] = std::uint8_t(random() % 8), token[18] = std::uint8_t(random());
            token[21] = std::uint8_t(random() % 2 ? attributeRegister : temporaryRegister);
            token[22] = std::uint8_t(random() % 4), token[23] = 0x80, token[20] = constantRegister;
            if (token[21] == temporaryRegister)
                token[16] = std::uint8_t(random() % 2);
        }
        // Gives 1 to 15, so the mask is never empty.
        token[6] = std::uint8_t(1 + random() % 15);
        token[4] = 0;
        // Random fields often break an opcode's rules. Such draws are skipped, and the count below
        // makes sure that enough remain for the test to mean something.
        if (validation(bytes).code != 0)
            continue;
        ++checked;
        EXPECT_EQ(assembled(disassemble(bytes), V), bytes) << disassemble(bytes);
    }
    EXPECT_GT(checked, 100);
}

TEST(ShaderText, FormatsAndGrows)
{
    ShaderText text;
    EXPECT_STREQ(text.c_str(), "");
    // %b prints t or f, %2 pads a number to two digits, %3 takes the first three characters of a
    // string, and a null string prints nothing.
    text.appendFormat("%d|%x|%s|%c|%b%b|%2|%2|%3|%f|%%|%s", -42, 255u, "ab", 'Q', 1, 0, 7, 12, "abcdef", 0.5,
        static_cast<const char*>(nullptr));
    EXPECT_STREQ(text.c_str(), "-42|ff|ab|Q|tf|07|12|abc|0.500000|%|");
    text.appendInteger(35, 36);
    text.append(' ');
    text.appendInteger(0, 2);
    text.append(' ');
    text.appendInteger(-5, 10);
    // The formatted part is 36 characters long. The second argument of appendInteger is the base,
    // so 35 in base 36 is z.
    EXPECT_EQ(std::string(text.c_str()).substr(36), "z 0 -5");
    // The first piece, -42, needs 3 characters and a terminator, giving 260, and everything up to
    // here fits in that.
    EXPECT_EQ(text.capacity(), 3u + 1u + 256u);  // a string grows the buffer by what it needs and 256
    const std::string big(2000, 'x');
    text.append(big.c_str());
    EXPECT_EQ(text.length(), 42u + 2000u);
    EXPECT_GE(text.capacity(), text.length() + 1);
    ShaderText characters;
    characters.append('a');
    EXPECT_EQ(characters.capacity(), 257u);  // a character by 257 bytes, then by half once above 1024
    for (int i = 1; i < 1100; ++i)
        characters.append('a');
    // The capacity goes 257, 514, 771, 1028. Being above 1024, the next step adds half, 514, and
    // one more, which gives 1543.
    EXPECT_EQ(characters.capacity(), 1028u + 515u);
    // release passes the array to the caller and leaves the object empty but usable: c_str then
    // returns an empty string, not null.
    const std::unique_ptr<char[]> released(text.release());
    EXPECT_EQ(std::string(released.get()).size(), 2042u);
    EXPECT_STREQ(text.c_str(), "");
}

}
