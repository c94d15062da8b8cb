// The control half's test state: the program's libraries in its order, the test input of the script driver, and a
// capture written by the test writers.
#include "panels/control/tests/TreeControlFixture.h"

#include "panels/control/TreeControl.h"
#include "qellua/EmbeddedScripts.h"
#include "qellua/testing/DriverInput.h"
#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/database/RunList.h"
#include "telemetry/queries/FriendlyNameTranslatorImpl.h"
#include "telemetry/queries/QueryTrees.h"
#include "telemetry/queries/TelemetryModule.h"
#include "telemetry/queries/TelemetryRunGlue.h"
#include "telemetry/queries/tests/support/QueryFixtureStream.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/utility/ResourceManager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace panels::control::testing {

namespace {

// Display names drop a leading "pkg."; the other FeedHandler functions do nothing.
const char* const prelude = R"(
    qc = require 'qellua.qelcontrols'
    require 'vellam.RectF32'
    FeedHandler = {
      notifyNewRun = function() end,
      notifyTelemetryListeners = function() end,
      functionNameToString = function(name) return (name:gsub('^pkg%.', '')), 'pkg', nil, name, 'pkg', nil end,
      valueMetricToString = function(node) return node.functionName end,
    }
    function check(actual, expected, what)
      if actual ~= expected then
        error((what or 'value') .. ': expected ' .. tostring(expected) .. ', got ' .. tostring(actual), 2)
      end
    end
    -- A tree control under a header of the named columns, in a window of its own; sorted by the first column.
    function newTree(...)
      local window = Driver.newWindow(400, 300)
      local control = qc.NewMultiColumnTree()
      control:UI_SetLocalRectF(qellua_CreateNewRectF32(0, 20, 400, 280))
      window:ChildPushBack(control)
      local header = qc.NewMultiColumnTreeHeaderRow(control)
      header:UI_SetLocalRectF(qellua_CreateNewRectF32(0, 0, 400, 20))
      window:ChildPushBack(header)
      for _, name in ipairs{...} do header:AppendColumn(name) end
      control:SetNumberOfColumns(math.max(1, select('#', ...)))
      header:SetSortColumn(header:GetColumnAt(1))
      return control, header
    end
    -- The rows of the control as the tree's node names: children in brackets, closed rows marked "+".
    function shape(tree, control, rows)
      local parts = {}
      for _, row in ipairs(rows or control:GetTopLevelRows()) do
        local text = tree:getNode(row:GetNumericID()).functionName
        if row:HasChild() then
          text = text .. (control:IsRowOpen(row) and '' or '+')
                 .. '[' .. shape(tree, control, row:GetChildRowsInDisplayedOrder()) .. ']'
        end
        table.insert(parts, text)
      end
      return table.concat(parts, ' ')
    end
)";

}

const char* const fixtureCategoryRules =
    "{{prefix = 'pkg.Ant', match = 'exact', value = 1, parentValue = -1},"
    " {prefix = 'alpha', match = 'exact', value = 1, parentValue = -1},"
    " {prefix = 'Beta', match = 'exact', value = 3, parentValue = 1},"
    " {prefix = 'zeta', match = 'exact', value = 2, parentValue = -1}}";

// Each span is given by its start and end and written once it has ended, so inner spans come
// before the ones around them: deep, then mid, and Outer after all it holds. The tests' expected
// rows depend on these times.
std::vector<uint8_t> treeFixtureStream()
{
    telemetry::testing::TimedStream s;
    s.mark(".enter", 0);
    s.span("deep", 300, 1450);
    // Lasts 1649, of which deep takes 1150, leaving 499 of its own: too little to be shown by own
    // time, enough by total.
    s.span("mid", 200, 1849);
    s.span("tiny", 1900, 1910);
    s.span("inside", 2100, 2700);
    // Lasts 800 and holds inside for 600. The value 7 is what the sequence tree reports for this
    // node.
    s.spanValue("load", 2000, 2800).integer(7);
    s.mark(".player.mouse.down", 2850);
    s.span("same", 2900, 2904);
    s.span("same", 2905, 2909);
    s.span("Outer", 100, 9000);
    // This and the next three last 10 each, so they appear only when small items are shown. Their
    // names mix upper and lower case and one has the "pkg." that display names drop.
    s.span("pkg.Ant", 9100, 9110);
    s.span("alpha", 9200, 9210);
    s.span("Beta", 9300, 9310);
    s.span("zeta", 9400, 9410);
    // Ends the first frame, so a query of frames 1 to 2 also takes in the second, shorter Outer.
    s.startFrame(10000);
    s.span("Outer", 11000, 12000);
    s.startFrame(20000);
    s.mark(".enter", 25000);
    return s.take();
}

void TreeControlTest::SetUp()
{
    // A function-local static is initialized once, so the kernel starts with the first test and is
    // not started again by later ones.
    static const bool kernelStarted = (KrInit(), true);
    (void)kernelStarted;
    qelui::ui::UI_NodeManager::Get()->SetCallbacksEnabled(true);
    app_ = std::make_unique<kirn::app::App>(u"panels_control_tests");
    qellua::AddEmbeddedScripts(*app_->GetAppResourceManager());
    windows_ = std::make_unique<qellua::testing::TestWindows>();
    opened_ = qellua::OpenScriptState();
    L = opened_.L;
    // A failure here ends only SetUp. GoogleTest still calls TearDown, which is why that tests L
    // before using it.
    ASSERT_NE(L, nullptr);
    telemetry::openTelemetryModule(L);
    telemetry::openTelemetryRunLibrary(L);
    telemetry::registerQueryTreeType(L);
    // Adds to the metatable that the line before registered.
    registerTreeControl(L);
    // Clears what the registrations left on the stack, such as the metatable.
    lua_settop(L, 0);
    telemetry::setFriendlyNameScriptState(L);
    lua_newtable(L);
    // Index -1 is the new table, which lua_setglobal then pops and names Driver.
    qellua::testing::AddTestInput(L, -1, *windows_);
    lua_setglobal(L, "Driver");
    // Comes last because the prelude requires the embedded modules. It defines the FeedHandler
    // functions and the check, newTree and shape helpers used by the tests.
    Run(prelude);
}

// The order matters: queued work runs while the state is still open, the friendly names let go of
// the state before it closes, and the runs close after the script objects that read them are gone.
// The application, made before the state and the windows, goes last.
void TreeControlTest::TearDown()
{
    telemetry::drainMainThreadPump();
    telemetry::clearFriendlyNameScriptState();
    telemetry::closeTelemetryModule();
    // Off while the script objects are collected, the state closes and the windows go, then on
    // again for the next test.
    qelui::ui::UI_NodeManager::Get()->SetCallbacksEnabled(false);
    if (L)
        lua_gc(L, LUA_GCCOLLECT, 0);
    qellua::CloseScriptState(opened_);
    L = nullptr;
    // Controls that outlive the state let go of their script functions without calling it.
    windows_.reset();
    qelui::ui::UI_NodeManager::Get()->SetCallbacksEnabled(true);
    {
        // In a block of its own so that the hold on the run list ends before the application goes.
        telemetry::RunListGuard guard(true);
        guard.list().closeAllRuns();
    }
    app_.reset();
}

// Runs a chunk and returns its error message, or an empty string when it succeeded.
std::string TreeControlTest::Error(const std::string& chunk)
{
    const int top = lua_gettop(L);
    std::string error;
    // A chunk that does not compile is not called. Either failure leaves one error value on the
    // stack. The "=" makes Lua use the name as it stands, so messages start with "test:" and the
    // line.
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        const char* message = lua_tostring(L, -1);
        // An error value that is neither a string nor a number has no text, and without the
        // substitute it would pass for success. The message is copied before the stack is cut
        // back, after which Lua may free it.
        error = message ? message : "(no message)";
    }
    lua_settop(L, top);
    return error;
}

void TreeControlTest::Run(const std::string& chunk)
{
    // Does not stop the test: a failing chunk is reported with its source and the next lines still
    // run.
    EXPECT_EQ(Error(chunk), "") << chunk;
}

// Gives the first value of the expression as text. An expression without any value makes tostring
// raise, and a failure comes back as "error: " and the message, so comparing with the expected
// text fails and shows the cause.
std::string TreeControlTest::Eval(const std::string& expression)
{
    const int top = lua_gettop(L);
    const std::string chunk = "return tostring(" + expression + ")";
    std::string result;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") != 0 || lua_pcall(L, 0, 1, 0) != 0)
        result = std::string("error: ") + lua_tostring(L, -1);
    else
        result = lua_tostring(L, -1);
    lua_settop(L, top);
    return result;
}

uint32_t TreeControlTest::OpenCapture(const std::vector<uint8_t>& stream, const std::string& name)
{
    const std::filesystem::path path = std::filesystem::path(std::getenv("TMPDIR")) / name;
    // The stream is a temporary, destroyed at the end of the statement, so the file is written out
    // and closed before the script opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    // The path goes into a single-quoted Lua string as it is, so it must hold no quote or
    // backslash. The call returns a list, of which the first id is taken.
    const std::string id = Eval("Telemetry.openTelemetryFile('" + path.string() + "')[1]");
    // Runs the work that waits for the main thread before the id is handed to the test.
    telemetry::drainMainThreadPump();
    // When the open failed the text is no number, and stoul throws instead of giving the test a
    // wrong id.
    return uint32_t(std::stoul(id));
}

// Closes the run directly on the run list, without the scripts, so trees and bindings made from it
// stay alive and can be tested against a closed run.
void TreeControlTest::CloseRun(uint32_t id)
{
    telemetry::RunListGuard guard(true);
    guard.list().closeRun(id);
}

}
