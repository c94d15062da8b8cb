// Tests of the tree objects' control half: an offscreen application, a script state with the bindings, the run
// libraries and both halves of "optimize.VirtualizedTree", test windows through Driver, and fixture captures.
#pragma once

#include "qellua/ScriptState.h"
#include "qellua/testing/TestWindows.h"

#include "toolkit/kirn/app/App.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace panels::control::testing {

class TreeControlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the chunk; its error message fails the test.
    void Run(const std::string& chunk);
    // The chunk's error message, or "" when it ran.
    std::string Error(const std::string& chunk);
    // The expression's value as text (tostring), or "error: MESSAGE".
    std::string Eval(const std::string& expression);

    // Writes the stream as a capture file, opens it as the program does and returns the new run's id.
    uint32_t OpenCapture(const std::vector<uint8_t>& stream, const std::string& name = "fixture.stream");
    static void CloseRun(uint32_t id);

    lua_State* L = nullptr;

private:
    std::unique_ptr<kirn::app::App> app_;
    std::unique_ptr<qellua::testing::TestWindows> windows_;
    qellua::ScriptState opened_;
};

// Frames of 10000 us, two complete, the third open. Frame 1 holds "Outer" (6433 us of its own) with "mid" (499
// us of its own, 1649 in all, around "deep"), the small "tiny", "load" with the value 7 around "inside", a mouse
// marker and two calls of "same"; beside it small spans: "pkg.Ant" (shown as "Ant") and "alpha" of category 1,
// "Beta" of category 3 (whose parent is 1) and "zeta" of category 2; the other names have none. Frame 2 holds one
// "Outer".
std::vector<uint8_t> treeFixtureStream();

// The category rules of the fixture, for TelemetryRun.setCategoryTable.
extern const char* const fixtureCategoryRules;

}
