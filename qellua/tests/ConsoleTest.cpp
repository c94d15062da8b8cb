// The console command, the logging and debug-support modules and the table field utilities.
#include "qellua/tests/BindingsFixture.h"

#include "qellua/ConsoleCommand.h"
#include "qellua/FieldUtilities.h"

#include "toolkit/qelcore/utility/Strings.h"

#include "toolkit/kirn/workspace/Workspace.h"
#include "toolkit/qelcore/utility/ConsoleLog.h"
#include "toolkit/qelworkspace/sharedui/ConsolePanel.h"
#include "toolkit/qelworkspace/workspace/WorkspaceUtils.h"

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qellua_tests {

namespace {

using qellua::console::ExecLuaConsoleCmd;
using qelworkspace::sharedui::ConsolePanel;

}

// Runs Lua through the execLua console command and checks what reaches the console panel, then
// covers log output, debug support and the table field helpers. The fixture needs its steps in
// order: the workspace and a console panel must exist before Execute can read lines, and the
// command must hold a Lua state before it runs anything. Execute sends a chunk through the command
// registry and returns the lines added by that one call, while Eval and Run look at the same Lua
// globals from outside the console.
class ConsoleTest : public BindingsTest {
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        app_->InitWorkspace();
        app_->GetWorkspace()->RegisterTabCreator(std::make_unique<ConsolePanel::TabCreator>());
        qelworkspace::workspace::WorkspaceUtils::ToggleTabState(app_->GetWorkspace(), ConsolePanel::GetTabType(), false);
        ASSERT_NE(ConsolePanel::GetInstance(), nullptr);
        // The command gets the main state, not whichever thread L may be.
        ExecLuaConsoleCmd::SetLuaState(lua_getmainstate(L));
        ExecLuaConsoleCmd::Register();
    }
    void TearDown() override
    {
        // Setup is undone in reverse before the base fixture is torn down, so that neither the
        // registry entry nor the state pointer outlives this test.
        qelcore::console::CommandRegistry::Get().UnregisterCommand(ExecLuaConsoleCmd::kName);
        ExecLuaConsoleCmd::SetLuaState(nullptr);
        app_->TerminateWorkspace();
        // No event loop runs here, so objects queued with deleteLater would stay alive; this
        // delivers their deletion now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BindingsTest::TearDown();
    }
    // The console lines that the command line posted.
    std::vector<std::string> Execute(const std::string& chunk)
    {
        // Lines are never cleared between calls, so the old count marks where this call's output
        // starts.
        const size_t before = ConsolePanel::GetInstance()->GetLines().size();
        // The registry reports success even when the chunk raises or fails to compile; a failure
        // shows up only in the posted lines.
        EXPECT_TRUE(qelcore::console::CommandRegistry::Get().Execute(u"execLua " + qelcore::utility::UTF8to16(chunk)));
        const auto& lines = ConsolePanel::GetInstance()->GetLines();
        return {lines.begin() + static_cast<long>(before), lines.end()};
    }
};

TEST_F(ConsoleTest, ExecLuaPostsOnlyFailures)
{
    using Lines = std::vector<std::string>;
    // Return values are not posted. The global is read back because an empty result alone would
    // not show that the chunk ran.
    EXPECT_EQ(Execute("ran = 'yes' return 1, true, 'three'"), Lines{});
    EXPECT_EQ(Eval("ran"), "yes");
    // A runtime error keeps Lua's own message with chunk name and line, while a syntax error is
    // posted as one fixed text.
    EXPECT_EQ(Execute("error('boom')"), Lines{"[string \"QELConsole\"]:1: boom"});
    EXPECT_EQ(Execute("return +"), Lines{"ERROR: Lua Syntax Error"});
    EXPECT_EQ(ExecLuaConsoleCmd::kDescription, u"execLua - Execute a Lua chunk in the app universe");
}

TEST_F(ConsoleTest, AThousandChunksKeepTheStack)
{
    const int top = lua_gettop(L);
    // Even rounds raise and odd rounds return three values, 500 of each, so a single slot left
    // behind by either path would add up to a visible difference.
    for (int i = 0; i < 1000; ++i)
        Execute(i % 2 ? "return 1, 2, 3" : "error('again')");
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(ConsoleTest, NothingRunsBeforeTheStateIsSet)
{
    ExecLuaConsoleCmd::SetLuaState(nullptr);
    // The command is still found and accepted, but neither effect of the chunk appears: no error
    // line and no global.
    EXPECT_EQ(Execute("ran = 'yes' error('x')"), std::vector<std::string>{});
    EXPECT_EQ(Eval("ran"), "nil");
}

TEST_F(ConsoleTest, LogMessagesAreOneLineEach)
{
    const std::filesystem::path log = std::filesystem::path(std::getenv("TMPDIR")) / "log.txt";
    qelcore::utility::SetConsoleLogFile(log);
    // Given two arguments, the function logs the second and not the first. The Lua string holds a
    // real newline, which is written as a space so that one message stays one line.
    Run("require 'qellua.qelLogging' qelLogging.doLogMessage('first') qelLogging.doLogMessage('ignored', 'two\\nlines')");
    const std::string error = Error("qelLogging.doLogMessage('x', {})");
    qelcore::utility::SetConsoleLogFile({});
    std::ifstream in(log);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("first\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("two lines\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("ignored"), std::string::npos) << text;
    EXPECT_NE(error.find("bad argument #2"), std::string::npos) << error;
}

TEST_F(ConsoleTest, CaptureCodeWithoutADebuggerChecksNothing)
{
    // Passing here means that neither call raises, with or without arguments.
    Run("require 'qellua.debugSupport' debugSupport.captureCode() debugSupport.captureCode(1, {})");
    EXPECT_EQ(Eval("type(debugSupport.coverageSupport.currentResults)"), "function");
}

TEST_F(ConsoleTest, FieldUtilities)
{
    Run("t = setmetatable({n = '12', s = 'text', f = 1.5, b = false, list = {'a', 'b', nil, 'd'}}, "
        "{__index = function(_, key) return key == 'meta' and 'from index' or nil end})");
    // Clearing the stack puts t at index 1 and the nil at 2, so 1 and -2 name the same table. A
    // helper that pushed a value before resolving -2 would read the wrong slot.
    lua_settop(L, 0);
    lua_getglobal(L, "t");
    lua_pushnil(L);
    using qellua::utility::GetBoolField;
    using qellua::utility::GetIntegerField;
    using qellua::utility::GetStringField;
    // The string '12' converts to a number, and a missing field reads as 0.
    EXPECT_EQ(GetIntegerField(L, -2, "n"), 12);
    EXPECT_EQ(GetIntegerField(L, 1, "missing"), 0);
    EXPECT_EQ(GetStringField(L, -2, "f"), "1.5");
    // The field exists only through __index, so the lookup honours metamethods.
    EXPECT_EQ(GetStringField(L, -2, "meta"), "from index");
    // A table has no string form here and reads as empty, not as an error.
    EXPECT_EQ(GetStringField(L, -2, "list"), "");
    EXPECT_TRUE(GetBoolField(L, -2, "s"));
    EXPECT_FALSE(GetBoolField(L, -2, "b"));
    EXPECT_EQ(lua_gettop(L), 2);
    lua_settop(L, 1);
    lua_getfield(L, 1, "list");
    // The list ends at the first nil: 'd' at index 4 is not returned.
    EXPECT_EQ(*qellua::utility::GetStringList(L, -1), (std::vector<std::string>{"a", "b"}));
    lua_settop(L, 0);
    qellua::utility::PushStringList(L, {});
    EXPECT_EQ(lua_objlen(L, -1), 0u);
    qellua::utility::PushStringList(L, {"x", "y"});
    lua_setglobal(L, "pushed");
    EXPECT_EQ(Eval("table.concat(pushed, ',')"), "x,y");
    lua_settop(L, 0);
}

}
