// Reading the options and starting the application.
#include "app/core/Startup.h"

#include "app/core/App.h"
#include "app/core/CommandLine.h"
#include "app/core/RunFlags.h"
#include "app/host/Demangler.h"

#include "toolkit/kirn/uisupport/CommandHandler.h"

#include "kernel/Tessivar.h"

#include <filesystem>
#include <optional>

namespace pelisca {

namespace {

// Turns the parsed options into run flags, AppOptions and Lua globals, and starts the application
// in the order these depend on. Flags and options are set before Initialize; the file, the globals
// and the test automation follow it, since they need the running App or its Lua state. Separately,
// AddExitCommand attaches a handler through which the exit command reaches App::Quit.
constexpr int32_t kCommandExit = 105;

class ExitCmdAttachment final : public kirn::uisupport::CommandAttachment {
public:
    explicit ExitCmdAttachment(App& app) : app_(app) {}

    bool DoHandleCommand(int32_t commandId) override
    {
        if (commandId != kCommandExit)
            return false;
        app_.Quit();
        return true;
    }

    // Exit is enabled at all times; the two unnamed outputs keep what the caller put there.
    bool DoCommandEnabled(int32_t commandId, bool& enabled, bool&, std::u16string&) override
    {
        if (commandId != kCommandExit)
            return false;
        enabled = true;
        return true;
    }

private:
    // Only a reference, so the App must outlive the attachment.
    App& app_;
};

// Keeps an option that was not given apart from one given as empty text; the difference reaches
// DoSmokeTest as a null pointer.
std::optional<std::string> Value(const boost::program_options::variables_map& options, const char* name)
{
    if (!HasOption(options, name))
        return std::nullopt;
    return OptionText(options, name);
}

void SetGlobalBoolean(lua_State* L, const char* name, bool value)
{
    lua_pushboolean(L, value);
    lua_setglobal(L, name);
}

}

bool AppStartup(App& app, const boost::program_options::variables_map& options, const std::string& workingFolder)
{
    StartDemangler();
    RunFlags& flags = runFlags();
    std::optional<std::string> testType, testSuite, testCase;
    if (HasOption(options, "testtype")) {
        flags.testRun = true;
        testType = OptionText(options, "testtype");
        testSuite = Value(options, "testsuite");
        // A test case counts only within a suite, and a suite only with a test type; given alone,
        // either is ignored.
        if (testSuite)
            testCase = Value(options, "testcase");
    }
    if (HasOption(options, "unittests"))
        flags.testRun = true;
    // Like unittests, this marks a test run but sets no testType, so by itself it does not start
    // the smoke test below.
    if (HasOption(options, "luacoverage"))
        flags.testRun = flags.coverage = true;
    const std::optional<std::string> reportToDB = Value(options, "reportToDB");
    const std::optional<std::string> emailSuffix = Value(options, "emailSuffix");
    const std::optional<std::string> player = Value(options, "player");

    AppOptions appOptions;
    // Without the option, the default in AppOptions stands.
    if (HasOption(options, "brightness"))
        appOptions.brightness = options["brightness"].as<float>();
    appOptions.generateKnownGoods = HasOption(options, "generateKnownGoods");
    appOptions.generateKVLs = HasOption(options, "generateKVLs");
    appOptions.debugMenu = HasOption(options, "debugmenu");
    app.SetOptions(appOptions);

    if (!app.Initialize())
        return false;
    if (HasOption(options, "inputfile")) {
        const std::filesystem::path file = OptionText(options, "inputfile");
        // Joining "/home/u/p" and "../a.dat" gives "/home/u/a.dat" once normalized; an absolute
        // file replaces the working folder altogether.
        app.OpenFile((std::filesystem::path(workingFolder) / file).lexically_normal().string());
    }
    lua_State* L = app.State();
    if (!L)
        return false;
    SetGlobalBoolean(L, "SHOULD_LOG_PERFORMANCE", HasOption(options, "logPerformance"));
    SetGlobalBoolean(L, "KILL_ON_ERROR", HasOption(options, "killOnError"));
    if (testType) {
        // The six places have a fixed meaning by position, with null for a value not given. The
        // pointers lead to locals of this function, which live until the call returns.
        const std::string* values[6] = {reportToDB ? &*reportToDB : nullptr, &*testType,
                                        testSuite ? &*testSuite : nullptr, testCase ? &*testCase : nullptr,
                                        player ? &*player : nullptr, emailSuffix ? &*emailSuffix : nullptr};
        try {
            app.DoSmokeTest(values);
        } catch (const std::exception&) {
            // A test that cannot start is reported to the caller as a failed start.
            return false;
        }
    }
    return true;
}

void AddExitCommand(App& app) { app.AddAttachment(new ExitCmdAttachment(app)); }

}
