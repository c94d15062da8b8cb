// The Quelt3DReplayEngine library and the replay model through telemetry-script: each script of tests/scripts runs
// with the script test runner over a capture of the quad scene with programs, edits to make and an error.
#include "telemetry/threed/tests/support/EngineRuns.h"
#include "tools/tests/support/DumpProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace telemetry::testing {
namespace {

// The quad scene of 4 frames (commands 1 to 22, frames 1 to 5 as scripts number them), then in a sixth frame: a setProgram of no program (23) and a draw
// (24); program 2 made (25), uploaded twice (26, 27), set (28) and drawn with (29); a texture made (30) and uploaded
// into a level it does not have (31); and a present (32).
CaptureWriter libraryScene()
{
    CaptureWriter capture = quadScene(4);
    capture.frameStart();
    capture.call<Cmd_Context3D_setProgram>([](Cmd_Context3D_setProgram& c) { c.program = 0; });
    capture.call<Cmd_Context3D_drawTriangles>([](Cmd_Context3D_drawTriangles& c) { c.indexBufferId = 1; });
    capture.call<Cmd_Context3D_createProgram>([](Cmd_Context3D_createProgram& c) { c.resultId = 2; });
    for (const char* fragment : {"mov oc, v0\n", "mov oc, v0.zyxw\n"}) {
        const std::vector<uint8_t> vertex =
            quelt3d::testing::vuldProgram(quelt3d::shaders::vertexProgram, "mov op, va0\nmov v0, va1\n");
        const std::vector<uint8_t> pixels = quelt3d::testing::vuldProgram(quelt3d::shaders::fragmentProgram, fragment);
        capture.call<Cmd_Program3D_upload>([&](Cmd_Program3D_upload& c) {
            c.programId = 2;
            c.vertexProgramAssign(quelt3d::testing::payloadCopy(vertex), quelt3d::testing::payloadSize(vertex));
            c.fragmentProgramAssign(quelt3d::testing::payloadCopy(pixels), quelt3d::testing::payloadSize(pixels));
        });
    }
    capture.call<Cmd_Context3D_setProgram>([](Cmd_Context3D_setProgram& c) { c.program = 2; });
    capture.call<Cmd_Context3D_drawTriangles>([](Cmd_Context3D_drawTriangles& c) {
        c.indexBufferId = 1, c.numTriangles = 2;
    });
    const std::vector<uint8_t> texels(8 * 8 * 4, 0x80);
    capture.call<Cmd_Context3D_createTexture>([](Cmd_Context3D_createTexture& c) {
        c.resultId = 1, c.width = 8, c.height = 8, c.format = 1;
    });
    capture.call<Cmd_Texture3D_upload>([&](Cmd_Texture3D_upload& c) {
        c.textureId = 1, c.format = 1, c.srcw = 8, c.srch = 8, c.srcbytesperline = 32, c.miplevel = 9;
        c.srcdataAssign(quelt3d::testing::payloadCopy(texels), quelt3d::testing::payloadSize(texels));
    });
    capture.call<Cmd_Context3D_present>([](Cmd_Context3D_present&) {});
    return capture;
}

std::string scriptsFolder()
{
    return (std::filesystem::path(PROFILER_FIXTURES).parent_path() / "scripts").string();
}

void expectScriptPasses(const std::string& script, bool app)
{
    const std::string capture = (std::filesystem::temp_directory_path() / "library.kvl").string();
    ASSERT_TRUE(libraryScene().save(capture));
    std::vector<std::string> arguments;
    if (app)
        arguments.push_back("--app");
    arguments.insert(arguments.end(),
                     {capture, PROFILER_SCRIPTS "/tests/run.lua", scriptsFolder() + "/" + script});
    const DumpOutcome outcome = runProgram(TELEMETRY_SCRIPT, arguments);
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    EXPECT_TRUE(std::regex_search(outcome.out, std::regex("(^|\n)[1-9][0-9]* passed, 0 failed")))
        << outcome.out << outcome.err;
}

TEST(ReplayEngineScripts, Library)
{
    expectScriptPasses("EngineLibraryTests.lua", false);
}

TEST(ReplayEngineScripts, ReplayModel)
{
    expectScriptPasses("ReplayModelTests.lua", true);
}

}
}
