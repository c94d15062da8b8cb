// qellua-run: usage, exit statuses and messages, module search, the Driver table, described dialogs, and numbers in
// a German locale beside toolkit-scene's.
#include "platform/testenv/RunProgram.h"
#include "tools/tests/kernel/TextFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using kernel_lua::testing::readText;
using kernel_lua::testing::writeText;

using Outcome = platform::testenv::ProgramOutcome;

// qelluaRun runs the program in this same folder, so the tests can write a script here and pass
// just its name.
fs::path temporaryFolder()
{
    return fs::temp_directory_path();
}

// Runs a program in a folder with the given standard input and environment changes, on the platform it picks.
Outcome runIn(const fs::path& folder, const fs::path& program, const std::vector<std::string>& arguments,
              const std::string& input = "", std::map<std::string, std::string> environment = {})
{
    // Set after the caller's changes, so it replaces a platform that the caller names as well. A
    // test that needs a certain platform has to call runProgram itself. The map is a copy, and the
    // caller's own stays as it was.
    environment["QT_QPA_PLATFORM"] = "";
    return platform::testenv::runProgram(program.string(), arguments, {folder, input, environment});
}

// The program's messages repeat file names as they were given, so running in the folder itself
// keeps long temporary paths out of the expected texts.
Outcome qelluaRun(const std::vector<std::string>& arguments, const std::string& input = "")
{
    return runIn(temporaryFolder(), QELLUA_RUN, arguments, input);
}

// Standard output is compared as a whole and standard error just searched for a part. An empty
// part is found in any text, so such a case says nothing about standard error.
struct ExitCase {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;  // a part of standard error
};

}

// Status 2 is a usage error, 1 a script that can't be opened, doesn't compile or raises an error,
// and 5 a run that passed its time limit. A status that the script gives to os.exit is handed on,
// here 7.
TEST(QelluaRun, ExitStatusesAndMessages)
{
    writeText(temporaryFolder() / "args.lua", "print(arg[0], ...)");
    writeText(temporaryFolder() / "broken.lua", "return +");
    const std::string usage = "usage: qellua-run";
    // With "-" the script comes from standard input and the arguments after it become its "...",
    // so "x" is printed behind "stdin". The two timeouts differ: Driver.run() waits for events,
    // while the endless loop never gives control back, and both must be stopped.
    const ExitCase cases[] = {
        {{}, 2, "", usage},
        {{"--bogus", "-e", "x = 1"}, 2, "", usage},
        {{"--window", "0", "10", "-e", "x = 1"}, 2, "", usage},
        {{"--timeout", "x", "-e", "x = 1"}, 2, "", usage},
        {{"-e"}, 2, "", usage},
        {{"-e", "x = 1", "extra"}, 2, "", usage},
        {{"-e", "print(1 + 1)"}, 0, "2\n", ""},
        {{"args.lua", "a", "b"}, 0, "args.lua\ta\tb\n", ""},
        {{"--window", "320", "200", "-", "x"}, 0, "stdin\tx\n", ""},
        {{"missing.lua"}, 1, "", "qellua-run: cannot open missing.lua"},
        {{"broken.lua"}, 1, "", "qellua-run: broken.lua:1: unexpected symbol"},
        {{"-e", "error('stop')"}, 1, "", "qellua-run: (command line):1: stop"},
        {{"-e", "io.write('out') os.exit(7)"}, 7, "out", ""},
        {{"--timeout", "0.5", "-e", "Driver.run()"}, 5, "", "qellua-run: not ended within 0.5 seconds"},
        {{"--timeout", "0.5", "-e", "while true do end"}, 5, "", "not ended within"},
    };
    // Each case gets the same standard input, although just the one with "-" asks for it.
    for (const ExitCase& c : cases) {
        const Outcome outcome = qelluaRun(c.arguments, "print('stdin', ...)");
        // The last argument names the case in failure messages; back() on an empty list is
        // undefined, hence the separate name.
        const std::string name = c.arguments.empty() ? "(none)" : c.arguments.back();
        EXPECT_EQ(outcome.status, c.status) << name << ": " << outcome.err;
        EXPECT_EQ(outcome.out, c.out) << name;
        EXPECT_NE(outcome.err.find(c.err), std::string::npos) << name << ": " << outcome.err;
    }
}

TEST(QelluaRun, XcbWithoutADisplayIsNamed)
{
    // Calls runProgram directly, since runIn would replace the platform. Both display variables
    // are overridden so that the desktop on which the tests may be running isn't found.
    const Outcome outcome = platform::testenv::runProgram(
        QELLUA_RUN, {"-e", "print(1)"}, {{}, "", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}}});
    EXPECT_EQ(outcome.status, 3);
    // Compared as a whole, so no message of Qt's own may stand beside the program's.
    EXPECT_EQ(outcome.err, "qellua-run: no display\n");
}

// Both search variables of Lua point at the current folder, where x.lua really exists, and still
// it must not be found. The module my.module comes from MY_MODULE.lua: the dot turns into an
// underscore and the letters into capitals.
TEST(QelluaRun, ModulesComeOnlyFromTheLibraryAndTheResources)
{
    const fs::path folder = temporaryFolder() / "modules";
    fs::create_directories(folder / "resources");
    writeText(folder / "x.lua", "return 'from the current folder'");
    writeText(folder / "resources" / "MY_MODULE.lua", "return 'from the resource folder'");
    const Outcome outcome = runIn(folder, QELLUA_RUN, {"--resources", "resources", "-e",
        "print(pcall(require, 'x')) print(require 'my.module') "
        "print(require('qellua.qelString') == qelString, package.path, package.cpath:match('/lib/%?%.so$') ~= nil)"},
        "", {{"LUA_PATH", "./?.lua;;"}, {"LUA_CPATH", "./?.so;;"}});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // Lua's message goes on with the places it tried, so only its beginning is looked for.
    EXPECT_NE(outcome.out.find("false\tmodule 'x' not found"), std::string::npos) << outcome.out;
    // The last line shows that requiring qellua.qelString gives the same table as the global
    // qelString, that package.path is empty, and that package.cpath ends in the library's own
    // pattern.
    EXPECT_NE(outcome.out.find("\nfrom the resource folder\ntrue\t\ttrue\n"), std::string::npos) << outcome.out;
}

// The application's images are the PNG files of the resource folder, found by name without regard to case.
TEST(QelluaRun, ImagesOfTheResourceFolder)
{
    const fs::path folder = temporaryFolder() / "images";
    // Made before the run because the script itself saves a picture there.
    fs::create_directories(folder / "resources");
    // The script draws its own 6 by 4 image, saves it as Tool_Icon.png and asks for it as
    // tool_icon, so the size printed later proves that the file was found. The names of the
    // accessors, unlike those of images, do depend on case: APP_RESOURCES is refused.
    const Outcome outcome = runIn(folder, QELLUA_RUN, {"--resources", "resources", "-e",
        "local R = require 'qellua.qelUIResources' local supplier = Driver.supplier() "
        "local ctx, s = supplier:CreateOffscreenSurface(6, 4, false) "
        "s:GetSurfaceImage():SaveAsPNG('resources/Tool_Icon.png') s:Release() ctx:Release() "
        "print(R.app_resources, R.kirn_resources, R.qelui_resources) "
        "local app = R.getResources('app_resources') local icon = app:getImage(supplier, 'tool_icon') "
        "print(icon:GetWidth(), icon:GetHeight()) "
        "print(pcall(R.getResources, 'APP_RESOURCES')) "
        "print(pcall(function() return app:getImage(supplier, 'missing') end))"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "app_resources\tkirn_resources\tqelui_resources\n6\t4\n"
                           "false\tresource accessor 'APP_RESOURCES' not found\n"
                           "false\t(command line):1: image 'missing' not found\n");
}

TEST(QelluaRun, TheDriverTable)
{
    // The first run ends by its time limit and returns false; the check allows 0.04 seconds for
    // 0.05, as a timer may fire a little early. A quit before the next run isn't lost: that run
    // returns true. Errors inside execLua go to the console list and don't stop the script, and
    // the variable it sets is visible to the script, so both share one Lua state.
    const Outcome outcome = qelluaRun({"-e",
        "local start = Driver.now() "
        "print(Driver.run(0.05), Driver.now() - start >= 0.04) "
        "Driver.quit() print(Driver.run(5)) "
        "Driver.pump() Driver.pump(0.01) "
        "Driver.execLua('shared = 42') Driver.execLua('error(\"from the console\")') Driver.execLua('return +') "
        "print(shared, table.concat(Driver.console(), '|')) "
        "print(qellua_CreateNewPointF32(1, 2), qellua_CreateNewTransformMatrix ~= nil, qellua_CreateNewRGBA ~= nil)"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out,
              "false\ttrue\ntrue\n"
              "42\t[string \"QELConsole\"]:1: from the console|ERROR: Lua Syntax Error\n"
              "PointF32(1, 2)\ttrue\ttrue\n");
}

// Errors no script catches, raised where native code calls a script, are printed with their message, which the
// script's handleException gets too.
TEST(QelluaRun, ErrorsOfCallbacksArePrintedAndHandedOnWithTheirMessage)
{
    // The timer removes itself before it raises its error, or it would raise it again every 0.01
    // seconds. The error in the draw has level 0 and so carries no position, while the one in the
    // timer begins with "(command line):1:". The loop waits until both have happened, but at most
    // 10 seconds, so a callback that is never called makes the test fail, not hang.
    const Outcome outcome = qelluaRun({"-e",
        "function handleException(text) print((text:match('^An exception occured:\\n([^\\n]*)'))) end "
        "local qc = require 'qellua.qelcontrols' "
        "local root = Driver.newWindow(50, 50) local view = qc.NewSubView() root:ChildPushBack(view) "
        "view:UI_SetLocalRectF({left = 0, top = 0, width = 50, height = 50}) "
        "local id id = view:UI_InstallTimer(0.01, function() "
        "  view:UI_RemoveTimer(id) timed = true error('in a timer') end) "
        "view:BindQelOperation('uiDraw', function() drawn = true error('in a draw', 0) end) "
        "local deadline = Driver.now() + 10 "
        "while not (timed and drawn) and Driver.now() < deadline do Driver.paint() Driver.pump(0.01) end"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // Searched for and not compared as a whole, because the view may be drawn, and its error
    // raised, more than once.
    EXPECT_NE(outcome.out.find("(command line):1: in a timer\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("in a draw\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find("qellua-run: script error: (command line):1: in a timer\n"), std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("qellua-run: script error: in a draw\n"), std::string::npos) << outcome.err;
}

// Each run starts with the workspace its start makes and leaves no layout in the user's folders for the next.
TEST(QelluaRun, ARunRestoresNoLayoutOfAnother)
{
    const std::string print = "Driver.printWorkspace()";
    // The first run gives the workspace of an untouched start, the second changes its own, and the
    // third must print the same as the first.
    const Outcome fresh = qelluaRun({"-e", print});
    const Outcome changed = qelluaRun({"-e",
        "local W = require 'qellua.qelWorkspace' W.RegisterTabCreator('kept', 'Kept', function() end) "
        "W.CreateTab('kept') " + print});
    // Makes sure the second run really changed the workspace; otherwise the equality below would
    // prove nothing.
    EXPECT_NE(changed.out.find("kept"), std::string::npos) << changed.out;
    const Outcome next = qelluaRun({"-e", print});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.out, fresh.out);
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // The folder must be set for the test process: building a path from a null pointer is
    // undefined, so the test ends here without it.
    ASSERT_NE(config, nullptr);
    EXPECT_FALSE(fs::exists(fs::path(config) / "qellua-run"));
}

TEST(QelluaRun, DescribedDialogsOpenedWithSarnAndPrintedAsShown)
{
    // The dialog's width is 10 + 40 + 6 + 120 + 10 = 186, from the margins and the row. Its height
    // is 8 + 20 + 4 + 10 + 4 + 24 + 8 = 78. The label without a name takes part in this sum,
    // although it isn't listed among the printed controls.
    writeText(temporaryFolder() / "printed.xml", R"(<dialog title="Print" hm="10" vm="8" spacing="0,4">
  <row spacing="0,6"><label name="name" text="Name:" w="40" h="16"/><edit name="field" w="120" h="20"/></row>
  <label text="unnamed" w="30" h="10"/>
  <button name="ok" text="OK" action="do_ok" w="60" h="24" ha="trailing"/>
</dialog>)");
    // doSarnDialog returns only when the dialog is closed, so the click on OK has to come from a
    // timer installed beforehand, in initialize. The timer removes itself first, so there is just
    // one click.
    const std::string script =
        "print(SarnDialog ~= nil) "
        "if SarnDialog then SarnDialog.doSarnDialog('printed.xml', {initialize = function(dialog) "
        "  dialog:setTitle('Renamed') "
        "  local ok = dialog:getControl('ok') "
        "  local id id = ok:UI_InstallTimer(0.05, function() ok:UI_RemoveTimer(id) Driver.click(ok, 2, 2) end) "
        "end}) print('closed') end";
    // Without "--sarn" the global SarnDialog doesn't exist: the script prints false and opens
    // nothing, and "--print-dialogs" has nothing to print.
    const Outcome plain = qelluaRun({"--print-dialogs", "-e", script});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "false\n");
    const Outcome printed = qelluaRun({"--sarn", "--print-dialogs", "-e", script});
    EXPECT_EQ(printed.status, 0) << printed.err;
    // The title is the one set in initialize, so the dialog is printed after that function has
    // run. The trailing button stands at 186 - 10 - 60 = 116, and at 8 + 20 + 4 + 10 + 4 = 46 from
    // the top.
    EXPECT_EQ(printed.out, "true\n"
                           "dialog 186 78 Renamed\n"
                           "control name UI_StaticText 10 11 40 16\n"
                           "control field UI_TextEdit 56 8 120 20\n"
                           "control ok UI_TextButton 116 46 60 24\n"
                           "closed\n");
}

namespace {

// The width and height in a PNG file's header.
std::pair<uint32_t, uint32_t> pngSize(const fs::path& file)
{
    const std::string bytes = readText(file);
    // The size ends at byte 24, and the letters PNG follow the first byte of the signature. A file
    // that is too short or no PNG gives 0 by 0, which is never the size of a real picture.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
        return {0, 0};
    // Reads four bytes, the most significant first: 00 00 00 40 gives 64. The cast to uint8_t is
    // needed because char may be signed, and a byte from 80 upwards would then fill the higher
    // bits with ones.
    auto word = [&](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
        return value;
    };
    // Width and height are the first two fields of the header chunk, behind the 8-byte signature
    // and the chunk's length and type.
    return {word(16), word(20)};
}

}

TEST(QelluaRun, PicturesOfWindows)
{
    const fs::path front = temporaryFolder() / "front.png", grabbed = temporaryFolder() / "grabbed.png";
    // A picture left by an earlier run must not pass for the one this run should write.
    fs::remove(front);
    // Driver.grab takes the picture of the window it is given and answers false, without raising
    // an error, when the file can't be written.
    const std::string script = "local small = Driver.newWindow(48, 24) Driver.newWindow(64, 32) "
                               "print(Driver.grab('" + grabbed.string() + "', small), Driver.grab('/nonexistent/x.png'))";
    const Outcome outcome = qelluaRun({"--png", front.string(), "-e", script});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "true\tfalse\n");
    EXPECT_EQ(pngSize(front), std::make_pair(64u, 32u)) << "the newest window is in front";
    EXPECT_EQ(pngSize(grabbed), std::make_pair(48u, 24u));

    const Outcome unwritten = qelluaRun({"--png", "/nonexistent/x.png", "-e", "Driver.newWindow(10, 10)"});
    // The script itself succeeds here; status 4 is for the picture that "--png" asks for and that
    // can't be written.
    EXPECT_EQ(unwritten.status, 4);
    EXPECT_EQ(unwritten.err, "qellua-run: cannot write /nonexistent/x.png\n");
    // A failed script keeps its status 1 when a picture is asked for as well.
    EXPECT_EQ(qelluaRun({"--png", front.string(), "-e", "error('stop')"}).status, 1);
}

// Handlers, change notifications, timers, a kept drawing context, windows and a finaliser that makes a control as the
// state closes still live at the end: the run ends cleanly (the sanitizers would fail it otherwise).
TEST(QelluaRun, EndsWithLiveHandlersTimersAndWindows)
{
    // newproxy(true) makes a userdata with a metatable of its own, since Lua 5.1 runs __gc for
    // userdata and not for tables. The global closing keeps it alive until the state closes, so
    // its finaliser makes a button at the latest possible moment. The loop waits for the first
    // tick, so the timer is known to be running when the script ends.
    const Outcome outcome = qelluaRun({"-e",
        "local qc = require 'qellua.qelcontrols' "
        "local root = Driver.newWindow(100, 60) local box = qc.NewCheckbox() root:ChildPushBack(box) "
        "box:UI_SetLocalRectF({left = 5, top = 5, width = 40, height = 20}) "
        "for _, name in ipairs{'uiMouseEvent', 'uiPreMouseEvent', 'uiKeyboardEvent', 'uiDraw', 'uiSizeChanged'} do "
        "  box:BindQelOperation(name, function(a) kept = a return true end) end "
        "box:NotifyWhenChanged(function() end) box:NotifyWhenChangedInteractively(function(m) kept = m end) "
        "box:UI_InstallTimer(0.01, function() ticks = (ticks or 0) + 1 end) "
        "closing = newproxy(true) getmetatable(closing).__gc = function() made = qc.NewTextButton() end "
        "Driver.click(box, 3, 3) "
        "local deadline = Driver.now() + 10 while not ticks and Driver.now() < deadline do Driver.pump(0.01) end "
        "print(ticks ~= nil, kept ~= nil)"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "true\ttrue\n");
    EXPECT_EQ(outcome.err.find("Sanitizer"), std::string::npos) << outcome.err;
}

// An input capture still running, its functions bound, when the run ends: the run ends cleanly.
TEST(QelluaRun, EndsWithAnInputCaptureRunning)
{
    // The press starts the capture inside the handler and no release follows, so it is still
    // running at the end. The move to 10 reaches doCursor, which records x. The script's only
    // reference to the capture is a local of the handler that has returned; collecting garbage
    // before the print shows that the running capture keeps itself and its functions alive.
    const Outcome outcome = qelluaRun({"-e",
        "local qc, IC, NM = require 'qellua.qelcontrols', require 'qellua.InputCapture', require 'qellua.UINodeManager' "
        "local root = Driver.newWindow(100, 60) local view = qc.NewSubView() root:ChildPushBack(view) "
        "view:UI_SetLocalRectF({left = 5, top = 5, width = 40, height = 20}) "
        "view:BindQelOperation('uiMouseEvent', function(event) "
        "  local capture = IC.newInputCapture(view, event) "
        "  capture:BindQelOperation('timerNotify', function() ticks = (ticks or 0) + 1 end) "
        "  capture:BindQelOperation('doCursor', function(point) x = point.x end) "
        "  NM.BeginInputCapture(capture) return true end) "
        "Driver.press(view, 3, 3) Driver.move(view, 10, 4) "
        "local deadline = Driver.now() + 10 while not ticks and Driver.now() < deadline do Driver.pump(0.01) end "
        "collectgarbage() print(NM.HasInputCapture(), ticks ~= nil, x)"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "true\ttrue\t10\n");
    EXPECT_EQ(outcome.err.find("Sanitizer"), std::string::npos) << outcome.err;
}

// Numbers keep their point under a German locale, in scripts and in the toolkit's drivers.
TEST(QelluaRun, NumbersUnderAGermanLocale)
{
    const fs::path locales = temporaryFolder() / "locales";
    fs::create_directories(locales);
    // Makes the locale in the temporary folder, so the system needn't have a German one installed.
    const std::string make = "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    // localedef can return a failure status for mere warnings and still write the locale, so the
    // test is skipped only if the result isn't there either.
    if (std::system(make.c_str()) != 0 && !fs::exists(locales / "de_DE.UTF-8"))
        GTEST_SKIP() << "localedef could not make de_DE.UTF-8";
    // LOCPATH makes the C library look for locales in this folder first.
    const std::map<std::string, std::string> environment{{"LOCPATH", locales.string()}, {"LC_ALL", "de_DE.UTF-8"}};
    const Outcome script = runIn(temporaryFolder(), QELLUA_RUN,
        {"-e", "print(tostring(1.5), string.format('%.2f', 0.25), tonumber('2.5'), os.setlocale(nil, 'ctype'))"}, "",
        environment);
    // The name of the locale is printed too, because the numbers would also have a point if the
    // program had silently stayed in the C locale.
    EXPECT_EQ(script.out, "1.5\t0.25\t2.5\tde_DE.UTF-8\n") << script.err;
    // The fractions test reading as well as printing: a reader that follows the German locale
    // would stop at the point and take 10.5 for 10.
    const fs::path scene = writeText(temporaryFolder() / "scene.txt", "window 100 100\nnode a window 0 0 50 50\nclick 10.5 20.25\n");
    const Outcome toolkit = runIn(temporaryFolder(), TOOLKIT_SCENE, {scene.string()}, "", environment);
    EXPECT_EQ(toolkit.status, 0) << toolkit.err;
    EXPECT_NE(toolkit.out.find("10.50"), std::string::npos) << toolkit.out;
    EXPECT_EQ(toolkit.out.find("10,50"), std::string::npos) << toolkit.out;
}

namespace {

// The nodes are put in as they are, without escaping, so they must be well-formed XML.
std::string nodeArchive(const std::string& nodes)
{
    return "<UINodeArchive version=\"1\">" + nodes + "</UINodeArchive>";
}

}

// Layouts of the resource folder, the variant of --language and the file of --debug-xml, as Driver.printTree prints
// them.
TEST(QelluaRun, LayoutsByLanguageAndDebugFolderPrintedAsTrees)
{
    const fs::path folder = temporaryFolder() / "layouts";
    fs::create_directories(folder / "resources");
    fs::create_directories(folder / "debug" / "xml");
    // The numbers of rect are left, top, width and height. The outermost node loses its position
    // when loaded, so 12 8 is printed as 0.00 0.00, while its children keep theirs. That node is
    // printed as shown despite hidden="true", whereas hidden="1" hides the button.
    writeText(folder / "resources" / "Dialog.xml", nodeArchive(
        "<node class=\"UI_SubView\" id=\"dialog\" rect=\"12 8 200.5 100\" hidden=\"true\">"
        " <node class=\"UI_StaticText\" id=\"title\" rect=\"10 10 180 20\" text=\"Title\"/>"
        " <node class=\"UI_TextButton\" rect=\"10 60 80 24.125\" text=\"OK\" hidden=\"1\"/>"
        " <node class=\"LuaOverlaySubView\" id=\"overlay\" rect=\"-5 0 1 1\"/>"
        "</node>"));
    writeText(folder / "resources" / "Dialog-de_DE.xml", nodeArchive("<node class=\"UI_SubView\" id=\"german\"/>"));
    writeText(folder / "debug" / "xml" / "Dialog-de_DE.xml",
              nodeArchive("<node class=\"UI_SubView\" id=\"debug\" rect=\"1 2 3 4\"/>"));
    const std::string script = "Driver.printTree(require('qellua.qelcontrols').LoadControlsFromXml('Dialog'))";
    // A node without an id is printed with "-". The height 24.125 is exactly halfway between two
    // printed values and is rounded to the even one, 24.12.
    const std::string english = "node 0 UI_SubView dialog 0.00 0.00 200.50 100.00 shown\n"
                                "node 1 UI_StaticText title 10.00 10.00 180.00 20.00 shown\n"
                                "node 1 UI_TextButton - 10.00 60.00 80.00 24.12 hidden\n"
                                "node 1 LuaOverlaySubView overlay -5.00 0.00 1.00 1.00 shown\n";
    // No file exists for en_US, so the plain Dialog.xml is used. For de_DE the file in the debug
    // folder goes before the one of the resources, but with en_US the debug folder has nothing
    // that fits and the resources are used again. The order of the two options makes no
    // difference.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--language", "en_US"}, english},
        {{"--language", "de_DE"}, "node 0 UI_SubView german 0.00 0.00 0.00 0.00 shown\n"},
        {{"--debug-xml", "debug", "--language", "de_DE"}, "node 0 UI_SubView debug 0.00 0.00 3.00 4.00 shown\n"},
        {{"--language", "en_US", "--debug-xml", "debug"}, english},
    };
    for (const auto& [options, tree] : cases) {
        std::vector<std::string> arguments = {"--resources", "resources"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {"-e", script});
        // Runs in the layouts folder, because "resources" and "debug" are given as relative paths.
        const Outcome outcome = runIn(folder, QELLUA_RUN, arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, tree) << options.front();
    }
    // A value that isn't a control is refused with a script error and so ends with status 1.
    const Outcome refused = runIn(folder, QELLUA_RUN, {"-e", "Driver.printTree(42)"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Bad user data"), std::string::npos) << refused.err;
    // An option without its value, or "--debug-xml" given twice, is a usage error.
    EXPECT_EQ(qelluaRun({"--language"}).status, 2);
    EXPECT_EQ(qelluaRun({"--debug-xml", "a", "--debug-xml", "b", "-e", "x = 1"}).status, 2);
}
