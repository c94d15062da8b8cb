// vuld-tool as a program: its result lines, written files and exit statuses.
#include "tools/tests/support/DumpProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using telemetry::testing::readText;
using telemetry::testing::runProgram;

namespace fs = std::filesystem;

// Drives the shader tool's commands (asm, disasm, validate, legalise, link and d3d9) and checks
// the one-line results, the files written and the exit statuses. The helpers write a source text
// to the temporary directory, assemble it there and hand the path on to the next command. Status 3
// goes with a program that is refused and a result line on standard output, 2 with wrong arguments
// and 1 with files that cannot be read or written. Output files are removed ahead of the checks on
// whether a command wrote them, since names are used again.
fs::path temporary(const std::string& name) { return fs::temp_directory_path() / name; }

// Binary mode keeps each newline one byte, which the byte offsets in the expected error lines
// count on.
std::string writeText(const std::string& name, const std::string& text)
{
    const fs::path path = temporary(name);
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

telemetry::testing::DumpOutcome tool(const std::vector<std::string>& arguments)
{
    return runProgram(VULD_TOOL, arguments);
}

// Assembles `text` into NAME.bin; the path.
std::string program(const std::string& name, const char* type, const std::string& text)
{
    // A failed assembly is recorded but the path is still returned, as gtest's ASSERT macros
    // cannot be used in a function that returns a value. Programs meant to be refused call tool
    // directly, because this helper expects "ok".
    const std::string out = temporary(name + ".bin").string();
    const auto result = tool({"asm", type, writeText(name + ".txt", text), out});
    EXPECT_EQ(result.out, "ok\n") << text;
    return out;
}

TEST(VuldTool, AssemblesAndReportsErrors)
{
    const std::string out = temporary("out.bin").string();
    fs::remove(out);
    auto result = tool({"asm", "vertex", writeText("ok.txt", "mov op, va0\n"), out});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "ok\n");
    // A header of 7 bytes and 24 bytes for the one instruction.
    EXPECT_EQ(fs::file_size(out), 31u);

    fs::remove(out);
    // The first line with its newline takes 13 bytes, so 13 and 17 are the offset and length of
    // "add ft1, fc0, fc1".
    result = tool({"asm", "fragment", writeText("bad.txt", "mov ft0, fc0\nadd ft1, fc0, fc1\nmov oc, ft1"), out});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "error 3625 13 17 1\n");
    EXPECT_EQ(fs::file_size(out), 7u + 3 * 24);  // written although it does not validate

    fs::remove(out);
    // Here the text itself does not parse: "extra" starts at byte 13 and is 5 long. Unlike a
    // program that only fails validation, it leaves no file.
    result = tool({"asm", "vertex", writeText("text.txt", "mov vt0, va0 extra"), out});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "error 6 13 5 0\n");
    EXPECT_FALSE(fs::exists(out));

    // The error comes without a place in the text, all zeros, yet the file is written.
    result = tool({"asm", "vertex", writeText("split.txt", "m44 vt0.xy, va0, vc[va1.x+126]\nmov op, vt0.xyyy"), out});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "error 3613 0 0 0\n");
    EXPECT_TRUE(fs::exists(out));
}

TEST(VuldTool, DisassemblesExactly)
{
    const std::string bin = program("dis", "vertex", "mov vt0.xy, va0.yxzw\nmov op, vt0.xyyy");
    auto result = tool({"disasm", bin});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "//vertex program (vuld 1)\nmov vt0.xy, va0.yxzw\nmov op, vt0.xyyy\n");
    // The same program with colour letters: x, y, z and w become r, g, b and a, so yxzw reads
    // grba.
    result = tool({"disasm", "--rgba", bin});
    EXPECT_EQ(result.out, "//vertex program (vuld 1)\nmov vt0.rg, va0.grba\nmov op, vt0.rggg\n");
    // Two bytes, shorter than a full header, still give the title line and no instructions.
    std::ofstream(temporary("short.bin"), std::ios::binary) << "\xA0\x01";
    result = tool({"disasm", temporary("short.bin").string()});
    EXPECT_EQ(result.out, "//vertex program (vuld 1)\n");
}

TEST(VuldTool, ValidatesWithItsOptions)
{
    const std::string good = program("good", "vertex", "mov vt7, va0\nmov op, vt7");
    EXPECT_EQ(tool({"validate", good}).out, "ok\n");
    // Instructions are counted from one here: vt7 is already written by the first, and the limit
    // of 0 leaves only vt0. The 0 further down belongs to a file that has no instruction at all.
    auto result = tool({"validate", "--highest", "0", good});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "error 3661 instruction 1\n");

    std::ofstream(temporary("header.bin"), std::ios::binary) << "\xA0\x02";
    EXPECT_EQ(tool({"validate", temporary("header.bin").string()}).out, "error 3615 instruction 0\n");

    const std::string legalisedOut = temporary("legalised.bin").string();
    const std::string sat = program("sat", "vertex", "sat op, va0");
    result = tool({"legalise", "7B34370", sat, legalisedOut});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "ok\n");
    // The legalised program is refused by the plain validation and passes only with --internal, so
    // the two calls must stay a pair on the same file.
    EXPECT_EQ(tool({"validate", legalisedOut}).out, "error 3654 instruction 1\n");
    EXPECT_EQ(tool({"validate", "--internal", legalisedOut}).out, "ok\n");
    EXPECT_EQ(tool({"validate", "--highest", "x", legalisedOut}).status, 2);
}

TEST(VuldTool, LinksAndLegalises)
{
    const std::string vertex = program("v", "vertex", "mov op, va0\nmov v0, va1");
    const std::string fragment = program("f", "fragment", "mov oc, v0");
    // Reads v1, while the vertex program writes only op and v0, so linking these two must fail.
    const std::string stray = program("s", "fragment", "add oc, v0, v1");
    EXPECT_EQ(tool({"link", vertex, fragment}).out, "ok\n");
    auto result = tool({"link", vertex, stray});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "error 3632\n");

    const std::string out = temporary("legal.bin").string();
    // Neither "unchanged" nor "failed" writes the output, so with the old file gone both checks
    // for its absence hold for this run.
    fs::remove(out);
    result = tool({"legalise", "331DD321B", fragment, out});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "unchanged\n");
    EXPECT_FALSE(fs::exists(out));

    const std::string rows = temporary("rows.bin").string();
    // Assembled through tool, since this text gives an error line and status 3 although its file
    // is written.
    tool({"asm", "vertex", writeText("rows.txt", "m44 vt0.xy, va0, vc[va1.x+126]\nmov op, vt0.xyyy"), rows});
    result = tool({"legalise", "07B34370", rows, out});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "failed\n");
    EXPECT_FALSE(fs::exists(out));
}

// Reads the file as 32-bit little-endian words: the bytes 01 02 FE FF give 0xFFFE0201. One to
// three bytes left over at the end are dropped by the division. Each byte goes through uint8_t
// first, as a negative char would otherwise set the bits above it too.
std::vector<std::uint32_t> tokensIn(const std::string& path)
{
    const std::string bytes = readText(path);
    std::vector<std::uint32_t> tokens(bytes.size() / 4);
    for (std::size_t i = 0; i < tokens.size(); ++i)
        for (int b = 0; b < 4; ++b)
            tokens[i] |= std::uint32_t(std::uint8_t(bytes[4 * i + std::size_t(b)])) << (8 * b);
    return tokens;
}

TEST(VuldTool, TranslatesForDirect3D9)
{
    const std::string out = temporary("shader.d3d").string();
    fs::remove(out);
    const std::string vertex = program("tv", "vertex", "mov op, va0");
    auto result = tool({"d3d9", "vertex", vertex, out});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "ok 2 2 0\n");  // mov and the position's mad
    std::vector<std::uint32_t> tokens = tokensIn(out);
    ASSERT_FALSE(tokens.empty());
    // A Direct3D 9 shader starts with a version token, whose upper half FFFE marks a vertex
    // shader, and closes with the end token 0xFFFF.
    EXPECT_EQ(tokens.front(), 0xFFFE0201u);
    EXPECT_EQ(tokens.back(), 0xFFFFu);
    EXPECT_EQ(tool({"d3d9", "--strict", "vertex", vertex, out}).out, "ok 2 2 0\n");
    // The strict run replaces the same file, and the version falls from 0201 to 0200, the plain
    // 2.0 target.
    EXPECT_EQ(tokensIn(out).front(), 0xFFFE0200u);

    // All eight temporaries of a program leave room for the output after them on the 2.0 target.
    EXPECT_EQ(tool({"d3d9", "--strict", "vertex", program("t7", "vertex", "mov vt7, va0\nmov op, vt7"), out}).out,
        "ok 3 3 0\n");
    // The counts are the total, the arithmetic and the texture instructions: one mov and one tex
    // make 2 1 1.
    const std::string texture = program("tt", "fragment", "tex ft0, v0, fs0 <2d>\nmov oc, ft0");
    EXPECT_EQ(tool({"d3d9", "fragment", texture, out}).out, "ok 2 1 1\n");

    // One mov, 95 adds and the last mov make 97 instructions, one more than the 96 slots of pixel
    // shader 2.0. Without --strict the same program passes.
    std::string long97 = "mov ft0, v0\n";
    for (int i = 0; i < 95; ++i)
        long97 += "add ft0, ft0, v0\n";
    const std::string slots = program("t97", "fragment", long97 + "mov oc, ft0");
    fs::remove(out);
    result = tool({"d3d9", "--strict", "fragment", slots, out});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "error 3715\n");
    EXPECT_TRUE(fs::exists(out));  // translated, then over the limits
    EXPECT_EQ(tool({"d3d9", "fragment", slots, out}).out, "ok 97 97 0\n");

    struct Refused {
        const char* name;
        std::vector<std::string> arguments;
        const char* line;
    };
    const std::string invalid = temporary("invalid.bin").string();
    // vt0 is read without having been written, so this assembles to a file that does not validate.
    tool({"asm", "vertex", writeText("invalid.txt", "mov op, vt0"), invalid});
    const Refused refusals[] = {
        {"invalid", {"d3d9", "vertex", invalid, out}, "error 3647\n"},
        {"the other type", {"d3d9", "fragment", vertex, out}, "error 3613\n"},
    };
    for (const Refused& r : refusals) {
        // The run before left a translated file at this path. A refusal ahead of translation must
        // leave none, unlike the one for too many instructions.
        fs::remove(out);
        result = tool(r.arguments);
        EXPECT_EQ(result.status, 3) << r.name;
        EXPECT_EQ(result.out, r.line) << r.name;
        EXPECT_FALSE(fs::exists(out)) << r.name;
    }
}

TEST(VuldTool, FileAndUsageStatuses)
{
    const std::string missing = temporary("missing.bin").string();
    const std::string good = program("file", "vertex", "mov op, va0");
    // Rows with status 2 have a bad word, a bad number or a missing argument, and rows with status
    // 1 name a file that is absent or a folder that does not exist.
    struct Case {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{}, 2},
        {{"d3d9", "pixel", good, "out.bin"}, 2},
        {{"d3d9", "--strict", "vertex", good}, 2},
        {{"d3d9", "vertex", missing, "out.bin"}, 1},
        {{"d3d9", "vertex", good, (fs::temp_directory_path() / "no/such/dir.d3d").string()}, 1},
        {{"asm", "pixel", good, "out.bin"}, 2},
        {{"asm", "vertex", good}, 2},
        {{"disasm", "--hex", good}, 2},
        {{"validate", "--internal"}, 2},
        {{"link", good}, 2},
        {{"legalise", "-1", good, "out.bin"}, 2},
        {{"legalise", "zz", good, "out.bin"}, 2},
        {{"disasm", missing}, 1},
        {{"validate", missing}, 1},
        {{"link", good, missing}, 1},
        {{"asm", "vertex", missing, "out.bin"}, 1},
        {{"asm", "vertex", writeText("w.txt", "mov op, va0"), (fs::temp_directory_path() / "no/such/dir.bin").string()}, 1},
    };
    for (const Case& c : cases) {
        const auto result = tool(c.arguments);
        // The first row has no arguments at all, so its name cannot be taken from the first one.
        EXPECT_EQ(result.status, c.status) << (c.arguments.empty() ? "" : c.arguments[0]);
        if (c.status != 0) {
            // These failures keep standard output empty and explain themselves on standard error,
            // whereas refused programs print their result line to standard output.
            EXPECT_EQ(result.out, "") << (c.arguments.empty() ? "" : c.arguments[0]);
            EXPECT_NE(result.err, "");
        }
    }
}

}
