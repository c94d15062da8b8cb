// Translation of Vuld programs into Direct3D 9 token streams: the emitted instructions of worked cases, as an
// independent parser reads them back, and what the device's reader accepts.
#include "platform/d3d9/shader/ShaderMachine.h"
#include "quelt3d/shaders/ShaderBuilderD3D9.h"
#include "quelt3d/shaders/SoftwareDeviceD3D9.h"
#include "quelt3d/shaders/VuldFormat.h"
#include "quelt3d/shaders/tests/MojoShaderOracle.h"
#include "quelt3d/shaders/tests/TestPrograms.h"

#include <gtest/gtest.h>


namespace {

using namespace quelt3d::shaders;
using namespace quelt3d::shaders::testing;

// Turns short Vuld programs into Direct3D 9 token streams and checks the exact instructions that
// come out. Each row of the table goes through translated, which assembles and analyses the text
// and returns a copy of the tokens. Two readers then examine those tokens: MojoShader prints them
// for comparison with the expected text, and the software device's own reader has to accept them.
// Rows share no state, since every translation gets its own device and builder.
constexpr std::uint8_t V = vertexProgram, F = fragmentProgram;

// The tokens stay empty when the translation fails, so `ok` has to be checked before they are
// used.
struct Translated {
    bool ok = false;
    std::vector<std::uint32_t> tokens;
};

Translated translated(const std::string& text, std::uint8_t type, bool strict, bool compact = false)
{
    IDirect3DDevice9* device = CreateSoftwareDevice();
    ShaderBuilderD3D9 builder(strict, compact);
    builder.setDevice(*device);
    // The builder took its own reference in setDevice, so the device lives on until the builder is
    // destroyed at the end of this function.
    device->Release();
    const std::vector<std::uint8_t> program = assembled(text, type);
    ProgramUsage usage{};
    AnalyzeProgram(program.data(), program.size(), usage);
    Translated result;
    result.ok = builder.translate(type, program.data(), program.size(), usage);
    // The stream belongs to the builder's shader and goes away with the builder, so the tokens are
    // copied out, and only when there is a stream to copy.
    if (result.ok)
        result.tokens = builder.shader()->tokenStream(type);
    return result;
}

// Expected texts depend on how registers are laid out: the program's temporaries come first, then
// one for the vertex output, then scratch. A program that uses vt7 has its output in r8 and
// scratch in r9 and r10; one that uses vt0 alone has them from r1 and r2.
struct WorkedCase {
    const char* name;
    std::uint8_t type;
    // True asks for vs_2_0 or ps_2_0, false for vs_2_x or ps_2_x. It changes the instructions too:
    // a pixel compare becomes add and cmp under 2.0, but setp with two predicated movs under 2.x.
    bool strict;
    // Renumbers the attributes. In the compact row va5 becomes v0, while va1, va2 and va3 stay v1
    // to v3, because m33 reads them as consecutive rows; the add that reads va3 by itself uses v3
    // as well.
    bool compact;
    const char* text;
    // Compared as one whole string, so a changed register number, declaration order or printed
    // digit fails the row.
    const char* expected;  // the stream as MojoShader prints it
};

// Vertex rows end with a mad that adds w times c132 to the position, which is why the output is
// gathered in a temporary first. c132 has no def, as its value is not part of the stream. The seq
// row tests for equality with two cmp on the difference d, each giving 1 when its operand is at
// least 0: for d = 0 both -d and d pass and 1 * 1 = 1, for d = 0.5 the first gives 0 and so does
// the product.
TEST(ShaderTranslation, WorkedCasesEmitTheExpectedInstructions)
{
    // The sine rows bring the angle into the range from -pi to pi that sincos needs: scale by 1 /
    // (2 pi), add 0.5, keep the fraction, scale back and subtract pi. An angle of 4 becomes
    // 1.1366, then 0.1366, then 0.8584 and at last -2.2832, which is 4 - 2 pi. Each sincos takes
    // one angle and leaves its sine in y, so xy needs two of them, each followed by a mov. The m33
    // row writes r2 first because its destination is also its source.
    const WorkedCase cases[] = {
        {"2.x vertex, no constants", V, false, false, "mov op, va0",
            "vs_2_x\n"
            "dcl_texcoord v0\n"
            "mov r0, v0\n"
            "mad oPos, r0.w, c132, r0\n"
            "end\n"},
        {"2.0 pixel", F, true, false, "mov oc, v0",
            "ps_2_0\n"
            "dcl_texcoord t0\n"
            "mov oC0, t0\n"
            "end\n"},
        {"a compare defines C0 only", V, false, false, "sge vt0, va0, vc0\nmov op, vt0",
            "vs_2_x\n"
            "dcl_texcoord v0\n"
            "def c128, 0, 1, 0, 0\n"
            "sge r0, v0, c0\n"
            "mov r1, r0\n"
            "mad oPos, r1.w, c132, r1\n"
            "end\n"},
        {"sub and neg", V, false, false, "sub vt0, va0, vc0\nneg vt1, vt0\nadd op, vt0, vt1",
            "vs_2_x\n"
            "dcl_texcoord v0\n"
            "add r0, v0, -c0\n"
            "mov r1, -r0\n"
            "add r2, r0, r1\n"
            "mad oPos, r2.w, c132, r2\n"
            "end\n"},
        {"two sincos for xy", V, true, false, "sin vt0.xy, va0\nmov op, vt0",
            "vs_2_0\n"
            "dcl_texcoord v0\n"
            "def c128, 0, 1, 0, 0\n"
            "def c129, -0.00000155, -0.000021701, 0.002604166, 0.000260416\n"
            "def c130, -0.020833333, -0.125, 1, 0.5\n"
            "def c131, 0.159154935, 0.5, 6.283185478, -3.141592739\n"
            "mad r2.xy, v0, c131.x, c131.y\n"
            "frc r2.xy, r2\n"
            "mad r2.xy, r2, c131.z, c131.w\n"
            "sincos r3.y, r2.x, c129, c130\n"
            "mov r0.x, r3.y\n"
            "sincos r3.y, r2.y, c129, c130\n"
            "mov r0.y, r3.y\n"
            "mov r1, r0\n"
            "mad oPos, r1.w, c132, r1\n"
            "end\n"},
        {"the eighth temporary, then the output and the scratch temporaries", V, true, false,
            "sin vt7.x, va0\nmov op, vt7",
            "vs_2_0\n"
            "dcl_texcoord v0\n"
            "def c128, 0, 1, 0, 0\n"
            "def c129, -0.00000155, -0.000021701, 0.002604166, 0.000260416\n"
            "def c130, -0.020833333, -0.125, 1, 0.5\n"
            "def c131, 0.159154935, 0.5, 6.283185478, -3.141592739\n"
            "mad r9.x, v0, c131.x, c131.y\n"
            "frc r9.x, r9\n"
            "mad r9.x, r9, c131.z, c131.w\n"
            "sincos r10.y, r9.x, c129, c130\n"
            "mov r7.x, r10.y\n"
            "mov r8, r7\n"
            "mad oPos, r8.w, c132, r8\n"
            "end\n"},
        {"setp and predicated movs", F, false, false, "sge ft0, v0, fc0\nmov oc, ft0",
            "ps_2_x\n"
            "dcl_texcoord t0\n"
            "def c28, 0, 1, 0, 0\n"
            "setp_ge p0, t0, c0\n"
            "mov (!p0) r0, c28.x\n"
            "mov (p0) r0, c28.y\n"
            "mov oC0, r0\n"
            "end\n"},
        {"add and cmp", F, true, false, "slt ft0, v0, fc0\nmov oc, ft0",
            "ps_2_0\n"
            "dcl_texcoord t0\n"
            "def c28, 0, 1, 0, 0\n"
            "add r1, t0, -c0\n"
            "cmp r0, r1, c28.x, c28.y\n"
            "mov oC0, r0\n"
            "end\n"},
        {"seq by two cmp", F, true, false, "seq ft0, v0, fc0\nmov oc, ft0",
            "ps_2_0\n"
            "dcl_texcoord t0\n"
            "def c28, 0, 1, 0, 0\n"
            "add r1, t0, -c0\n"
            "cmp r2, -r1, c28.y, c28.x\n"
            "cmp r1, r1, c28.y, c28.x\n"
            "mul r0, r1, r2\n"
            "mov oC0, r0\n"
            "end\n"},
        {"sne by setp", V, false, false, "sne vt0, va0, vc0\nmov op, vt0",
            "vs_2_x\n"
            "dcl_texcoord v0\n"
            "def c128, 0, 1, 0, 0\n"
            "setp_ne p0, v0, c0\n"
            "mov (!p0) r0, c128.x\n"
            "mov (p0) r0, c128.y\n"
            "mov r1, r0\n"
            "mad oPos, r1.w, c132, r1\n"
            "end\n"},
        {"kil", F, false, false, "kil v1.yyyy\nmov oc, v1",
            "ps_2_x\n"
            "dcl_texcoord1 t1\n"
            "def c28, 0, 1, 0, 0\n"
            "mov r0, t1.y\n"
            "texkill r0\n"
            "mov oC0, t1\n"
            "end\n"},
        {"tex of a cube", F, false, false, "tex ft0, v2, fs1 <cube>\nmov oc, ft0",
            "ps_2_x\n"
            "dcl_texcoord2 t2\n"
            "dcl_cube s1\n"
            "texld r0, t2, s1\n"
            "mov oC0, r0\n"
            "end\n"},
        {"compact renumbering", V, false, true, "mul vt0, va5, vc0\nadd vt0, vt0, va3\nm33 vt0.xyz, vt0, va1\nmov op, vt0",
            "vs_2_x\n"
            "dcl_texcoord1 v1\n"
            "dcl_texcoord2 v2\n"
            "dcl_texcoord3 v3\n"
            "dcl_texcoord v0\n"
            "mul r0, v0, c0\n"
            "add r0, r0, v3\n"
            "m3x3 r2.xyz, r0, v1\n"
            "mov r0.xyz, r2\n"
            "mov r1, r0\n"
            "mad oPos, r1.w, c132, r1\n"
            "end\n"},
        {"m34 as dp4 per row", V, false, false, "m34 vt0.xyz, va0, vc4\nmov op, vt0",
            "vs_2_x\n"
            "dcl_texcoord v0\n"
            "dp4 r0.x, v0, c4\n"
            "dp4 r0.y, v0, c5\n"
            "dp4 r0.z, v0, c6\n"
            "mov r1, r0\n"
            "mad oPos, r1.w, c132, r1\n"
            "end\n"},
        {"indexing through a0", V, false, false, "m44 vt0, va0, vc[va1.y+4]\nmov op, vt0",
            "vs_2_x\n"
            "dcl_texcoord v0\n"
            "dcl_texcoord1 v1\n"
            "mova a0.x, v1.y\n"
            "m4x4 r0, v0, c4[a0.x]\n"
            "mov r1, r0\n"
            "mad oPos, r1.w, c132, r1\n"
            "end\n"},
        {"saturate", F, false, false, "sat ft0, v0\nmov oc, ft0",
            "ps_2_x\n"
            "dcl_texcoord t0\n"
            "mov_sat r0, t0\n"
            "mov oC0, r0\n"
            "end\n"},
    };
    for (const WorkedCase& c : cases) {
        const Translated t = translated(c.text, c.type, c.strict, c.compact);
        // Ends the whole test at the first row that does not translate, since there would be no
        // tokens to read back.
        ASSERT_TRUE(t.ok) << c.name;
        const ParsedStream parsed = ParseWithMojoShader(t.tokens);
        // Kept apart from the text comparison so that a failure shows the parser's own messages
        // with their positions.
        EXPECT_TRUE(parsed.parsed) << c.name << ": " << parsed.errors;
        EXPECT_EQ(parsed.text, c.expected) << c.name;
        // A second reader, the one behind the software device. Matching text alone would not show
        // that the device takes the stream.
        d3d9sw::ShaderProgram program;
        std::string error;
        EXPECT_TRUE(d3d9sw::readShader(t.tokens.data(), t.tokens.size(), program, error)) << c.name << ": " << error;
    }
}

}
