// The program upload check: a sound pair fills the program's declarations, a failing one reports its code.
#include "quelt3d/context3d/ProgramUploadCheck.h"
#include "quelt3d/context3d/tests/support/RecordingRenderStage.h"
#include "quelt3d/shaders/tests/TestPrograms.h"

#include <gtest/gtest.h>

namespace quelt3d::context3d {
namespace {

using shaders::testing::assembled;
constexpr std::uint8_t V = 0, F = 1;

// The destructor body runs before the members are destroyed, so the program is released while the
// stage that made it still exists.
struct ProgramUploadCheckTest : ::testing::Test {
    Context3D::testing::RecordingRenderStage stage;
    Context3D::Program* program = stage.createProgram();
    ~ProgramUploadCheckTest() override { program->release(); }
};

TEST_F(ProgramUploadCheckTest, SoundPairFillsTheDeclarations)
{
    const std::vector<std::uint8_t> vertex = assembled("mov op, va0\nmov v0, va2", V);
    // The texture is read through fs1, not fs0, so a declaration filed under the wrong index is
    // noticed.
    const std::vector<std::uint8_t> fragment = assembled("tex ft0, v0, fs1 <2d, linear>\nmov oc, ft0", F);
    const ProgramUploadCheck check = CheckProgramUpload(*program, vertex.data(), std::int64_t(vertex.size()),
                                                        fragment.data(), std::int64_t(fragment.size()), 2);
    EXPECT_EQ(check.code, 0);
    EXPECT_TRUE(program->fragment.samplerDeclared[1]);
    EXPECT_TRUE(program->vertex.streamRead[2]);
    // va1 is skipped between va0 and va2, which shows that streams are marked one by one and not
    // up to the highest.
    EXPECT_FALSE(program->vertex.streamRead[1]);
}

TEST_F(ProgramUploadCheckTest, FailuresAreReportedNotRaisedAndLeaveTheProgramAlone)
{
    const std::vector<std::uint8_t> vertex = assembled("mov op, va0\nmov v0, va2", V);
    const std::vector<std::uint8_t> fragment = assembled("mov oc, v0", F);
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>* vertex;
        // Lengths are kept apart from the vectors so that a case can claim a wrong length over
        // real bytes.
        std::int64_t vertexLength;
        const std::vector<std::uint8_t>* fragment;
        std::int64_t fragmentLength;
        int code;
    };
    const std::vector<std::uint8_t> wrongWay = assembled("mov op, v0", V);
    const std::vector<std::uint8_t> badFragment = assembled("mov oc.xy, v0", F);
    // The first two cases share a faulty vertex program. With a faulty fragment program beside it
    // the code is 3701, with a sound one 3644, so the fragment program's error wins.
    const Case cases[] = {
        {"fragment first", &wrongWay, std::int64_t(wrongWay.size()), &badFragment, std::int64_t(badFragment.size()), 3701},
        {"vertex reads a varying", &wrongWay, std::int64_t(wrongWay.size()), &fragment, std::int64_t(fragment.size()), 3644},
        {"negative length", &vertex, -1, &fragment, std::int64_t(fragment.size()), 3615},
        {"short fragment", &vertex, std::int64_t(vertex.size()), &fragment, 3, 3615},
    };
    for (const Case& c : cases) {
        // None of these programs reads va5, so this mark survives only if a failed check neither
        // clears nor refills the declarations.
        program->vertex.streamRead[5] = true;
        const ProgramUploadCheck check = CheckProgramUpload(*program, c.vertex->data(), c.vertexLength,
                                                            c.fragment->data(), c.fragmentLength, 2);
        EXPECT_EQ(check.code, c.code) << c.name;
        EXPECT_TRUE(program->vertex.streamRead[5]) << c.name;
    }
}

}
}
