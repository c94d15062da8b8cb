// qellua-run: runs a script with the bindings library started as the program starts it, in an application with
// its workspace, main window and console panel.
//   qellua-run [--resources DIR] [--window W H] [--timeout S] [--png FILE] [--language L] [--debug-xml DIR]
//              [--sarn] [--print-dialogs] (SCRIPT [ARG]... | - [ARG]... | -e CHUNK)
// Script modules come from the library's own resources and, with --resources, DIR's "NAME.EXT" files; the global
// Driver pumps and runs the event loop and gives test input (see tools/qellua_run/DriverTable.h); --png writes a
// picture of the front window after the script; --language sets the application's language and --debug-xml the
// folder whose "xml" folder overrides the layouts of the resources; --sarn opens the described dialogs' module
// (the global SarnDialog) before the script, as a host does; --print-dialogs prints every described dialog as it
// is shown.
// Exit status: 0; 1 on a load or run error; 2 on bad usage; 3 when start-up failed (the step is named); 4 when
// there was no window to grab or its picture was not written; 5 when the run has not ended within S seconds
// (default 60); os.exit(n) gives n.
#include "tools/kernel_lua/ScriptArguments.h"
#include "tools/qellua_run/Desktop.h"
#include "tools/qellua_run/DialogPrinter.h"
#include "tools/qellua_run/ScriptState.h"
#include "tools/qellua_run/Watchdog.h"

#include "qellua/sarn/LuaSarnDialog.h"
#include "qellua/testing/TestWindows.h"
#include "qellua/ui/DebugXMLResFolders.h"

#include "toolkit/qelcore/config/Locale.h"
#include "toolkit/qelcore/utility/Strings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

namespace {

const char* const usage =
    "usage: qellua-run [--resources DIR] [--window W H] [--timeout S] [--png FILE] [--language L] [--debug-xml DIR] "
    "[--sarn] [--print-dialogs] "
    "(SCRIPT [ARG]... | - [ARG]... | -e CHUNK)";

enum Status { ended = 0, failed = 1, badUsage = 2, notStarted = 3, notGrabbed = 4 };

struct Invocation {
    qellua_run::DesktopOptions desktop;
    double timeout = 60;
    std::optional<std::string> png;
    std::optional<std::string> language;
    std::optional<std::string> debugXml;
    bool sarn = false;
    bool printDialogs = false;
    kernel_lua::ScriptArguments script;
};

bool parseNumber(const char* text, double low, double high, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= low && value <= high;
}

bool parseOption(int argc, char** argv, int& next, Invocation& invocation)
{
    const char* option = argv[next];
    double width = 0, height = 0;
    if (std::strcmp(option, "--resources") == 0 && next + 1 < argc && !invocation.desktop.resources) {
        invocation.desktop.resources = argv[++next];
    } else if (std::strcmp(option, "--window") == 0 && next + 2 < argc && parseNumber(argv[next + 1], 1, 10000, width) &&
               parseNumber(argv[next + 2], 1, 10000, height)) {
        invocation.desktop.width = static_cast<int>(width);
        invocation.desktop.height = static_cast<int>(height);
        next += 2;
    } else if (std::strcmp(option, "--timeout") == 0 && next + 1 < argc &&
               parseNumber(argv[next + 1], 0.001, 1e6, invocation.timeout)) {
        ++next;
    } else if (std::strcmp(option, "--png") == 0 && next + 1 < argc && !invocation.png) {
        invocation.png = argv[++next];
    } else if (std::strcmp(option, "--language") == 0 && next + 1 < argc && !invocation.language) {
        invocation.language = argv[++next];
    } else if (std::strcmp(option, "--debug-xml") == 0 && next + 1 < argc && !invocation.debugXml) {
        invocation.debugXml = argv[++next];
    } else if (std::strcmp(option, "--sarn") == 0) {
        invocation.sarn = true;
    } else if (std::strcmp(option, "--print-dialogs") == 0) {
        invocation.printDialogs = true;
    } else {
        return false;
    }
    ++next;
    return true;
}

bool parse(int argc, char** argv, Invocation& invocation)
{
    int next = 1;
    while (next < argc && std::strncmp(argv[next], "--", 2) == 0)
        if (!parseOption(argc, argv, next, invocation))
            return false;
    return kernel_lua::parseScriptArguments(argc, argv, next, invocation.script);
}

int complain(const std::string& message, int status)
{
    std::fprintf(stderr, "qellua-run: %s\n", message.c_str());
    return status;
}

int complainAbout(lua_State* L)
{
    const char* message = lua_tostring(L, -1);
    return complain(message ? message : "(error object is not a string)", failed);
}

int runScript(lua_State* L, const Invocation& invocation)
{
    if (kernel_lua::loadScript(L, invocation.script) != 0)
        return complainAbout(L);
    const int count = kernel_lua::pushScriptArguments(L, invocation.script);
    if (lua_pcall(L, count, 0, 0) != 0)
        return complainAbout(L);
    return ended;
}

// What the options set before the bindings start.
void applySettings(const Invocation& invocation)
{
    if (invocation.language)
        qelcore::Locale::Initialize(qelcore::utility::UTF8to16(*invocation.language));
    if (invocation.debugXml)
        qellua::ui::SetDebugXMLResFolder("app_resources", qelcore::filesupport::Dir(*invocation.debugXml));
}

int run(int argc, char** argv, const Invocation& invocation)
{
    std::string reason;
    const std::unique_ptr<qellua_run::Desktop> desktop = qellua_run::Desktop::Open(argc, argv, invocation.desktop, reason);
    if (!desktop)
        return complain(reason, notStarted);
    applySettings(invocation);
    qellua_run::ScriptState script;
    if (!script.Open(*desktop, reason))
        return complain(reason, notStarted);
    if (invocation.printDialogs)
        qellua_run::PrintShownDialogs();
    if (invocation.sarn) {
        const int top = lua_gettop(script.State());
        qel::lua::sarn::LuaSarnDialog::InitLua(script.State());
        lua_settop(script.State(), top);
    }
    const int status = runScript(script.State(), invocation);
    if (status != ended || !invocation.png)
        return status;
    QWidget* front = script.Windows().Front();
    if (!front)
        return complain("no window to grab", notGrabbed);
    if (!qellua::testing::GrabWindow(*front, *invocation.png))
        return complain("cannot write " + *invocation.png, notGrabbed);
    return ended;
}

}

int main(int argc, char** argv)
{
    Invocation invocation;
    if (!parse(argc, argv, invocation)) {
        std::fprintf(stderr, "%s\n", usage);
        return badUsage;
    }
    qellua_run::Watchdog watchdog(invocation.timeout);
    try {
        return run(argc, argv, invocation);
    } catch (const ZtLuaException& exception) {
        return complain(exception.message(), failed);
    } catch (const std::exception& exception) {
        return complain(exception.what(), failed);
    }
}
