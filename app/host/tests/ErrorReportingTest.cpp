// Where errors end: guarded tasks, the core's raised errors, and the kernel's throw and catch hooks.
#include "app/host/ErrorHooks.h"
#include "app/host/ErrorManager.h"
#include "app/host/LuaException.h"
#include "app/host/tests/HostTestSupport.h"

#include "toolkit/qelcore/config/Localizer.h"

#include <gmock/gmock.h>

#include <functional>
#include <new>

namespace pelisca::testing {
namespace {

using ::testing::HasSubstr;

// A dictionary whose every text is empty.
class EmptyLocalizer : public qelcore::config::Localizer {
protected:
    // Answers true with nothing in `text`, so a caller sees a key that was found but has no words,
    // which is a different case from a key that is missing.
    bool Lookup(std::string_view, std::u16string& text) const override
    {
        text.clear();
        return true;
    }
};

// Runs one task per row through RunGuarded. A plain result passes through, as 7 does, while a
// thrown object of whatever kind becomes status 1. The rows differ in what else happens: only
// failures from outside the framework's own exceptions reach the console log, and only the quiet
// ones leave the user unreported. The last row returns 0 and still yields 1, because a script
// error was noted while it ran.
TEST(ErrorManager, GuardedTasksEndAsEachKindOfFailureCallsFor)
{
    const struct {
        const char* name;
        std::function<int32_t()> task;
        int32_t status;
        const char* logged;  // null: nothing logged
        std::vector<std::u16string> reports;
    } cases[] = {
        {"status", [] { return 7; }, 7, nullptr, {}},
        {"LuaException", []() -> int32_t { throw LuaException(); }, 1, nullptr, {}},
        {"Error shown", []() -> int32_t { throw WendleException(1, "$$$/k=shown", 2, 3, true, u"shown"); }, 1, nullptr,
         {seriousReport}},
        {"Error not shown", []() -> int32_t { throw WendleException(1, "$$$/k=quiet", 2, 3, false, u"quiet"); }, 1,
         nullptr, {}},
        {"bad_alloc", []() -> int32_t { throw std::bad_alloc(); }, 1, "std::bad_alloc\r\n\r\n    ", {outOfMemoryReport}},
        {"std::exception", []() -> int32_t { throw std::runtime_error("task broke"); }, 1, "task broke\r\n\r\n    ",
         {seriousReport}},
        {"foreign", []() -> int32_t { throw 42; }, 1, "Unknown exception\r\n\r\n    ", {seriousReport}},
        {"script error noted", [] { NoteScriptErrorReported(); return 0; }, 1, nullptr, {}},
    };
    // One manager serves all rows, yet several rows expect the serious report, so the once-only
    // rule can't be tied to the manager. It starts afresh with the RecordedReports made in each
    // round.
    ErrorManager manager;
    for (const auto& c : cases) {
        const CapturedConsoleLog log;
        // Must be made anew for each row. A recorder that lived across the loop would receive the
        // serious report for the first row that causes it and miss it in the later ones.
        const RecordedReports reports;
        const auto task = c.task;
        EXPECT_EQ(manager.RunGuarded([task](void*, void*) { return task(); }, nullptr, nullptr), c.status) << c.name;
        EXPECT_EQ(reports.texts, c.reports) << c.name;
        // The expected text is matched as a part, since the native stack that follows it differs
        // from run to run. A null asks for a log that is entirely empty.
        if (c.logged)
            EXPECT_THAT(log.text(), HasSubstr(c.logged)) << c.name;
        else
            EXPECT_EQ(log.text(), "") << c.name;
    }
}

// Keeps one recorder over two rounds of the same two failures. Of the four failures three are
// reported: serious and out of memory in the first round, then out of memory alone in the second.
TEST(ErrorManager, SeriousErrorsAreReportedOnceAndRunningOutOfMemoryEachTime)
{
    ErrorManager manager;
    const RecordedReports reports;
    for (int i = 0; i < 2; ++i) {
        manager.RunGuarded([](void*, void*) -> int32_t { throw std::runtime_error("again"); }, nullptr, nullptr);
        manager.RunGuarded([](void*, void*) -> int32_t { throw std::bad_alloc(); }, nullptr, nullptr);
    }
    EXPECT_EQ(reports.texts, (std::vector<std::u16string>{seriousReport, outOfMemoryReport, outOfMemoryReport}));
}

// The inner task's status is thrown away and the middle function returns 0, so the outer status of
// 1 can come only from the noted script error outliving the nested guard. The second run, which
// returns 0, shows that the note is gone once the outermost task has ended.
TEST(ErrorManager, AScriptErrorInANestedTaskFailsTheOuterOneToo)
{
    ErrorManager manager;
    const auto inner = [&manager](void*, void*) {
        manager.RunGuarded([](void*, void*) { NoteScriptErrorReported(); return 0; }, nullptr, nullptr);
        return 0;
    };
    EXPECT_EQ(manager.RunGuarded(inner, nullptr, nullptr), 1);
    EXPECT_EQ(manager.RunGuarded([](void*, void*) { return 0; }, nullptr, nullptr), 0);
}

// Each key carries its default text after the equals sign, and `@0` stands for the first argument:
// "File @0 is gone" with `a.kvl` gives "File a.kvl is gone". A key with nothing after the sign
// gets the fallback text. The log holds the key as written, not the localised text, and an error
// not to be shown is headed as harmless.
TEST(ErrorManager, ThrowErrorLogsTheKeyThenThrowsItsLocalisedText)
{
    ErrorManager manager;
    const struct {
        const char* key;
        bool show;
        std::u16string text;
        const char* logged;
    } cases[] = {
        {"$$$/x/Gone=File @0 is gone", false, u"File a.kvl is gone", "Harmless exception:\r\n$$$/x/Gone=File @0 is gone\r\n"},
        {"$$$/x/Broken=Broken", true, u"Broken", "$$$/x/Broken=Broken\r\n\r\n    "},
        {"$$$/x/Empty=", false, u"Unknown error in QEL library", "$$$/x/Empty=\r\n"},
    };
    // The capture of standard output is opened and closed within each round, because GoogleTest
    // allows only one at a time. ADD_FAILURE doesn't leave the function, so the closing call is
    // reached even when nothing was thrown.
    for (const auto& c : cases) {
        const CapturedConsoleLog log;
        ::testing::internal::CaptureStdout();
        try {
            manager.ThrowError(4, c.key, 5, 6, c.show, {u"a.kvl"});
            ADD_FAILURE() << "nothing thrown";
        } catch (const WendleException& error) {
            // The level, major and minor numbers and the show flag must come through unchanged
            // from the arguments. They are 4, 5 and 6, all different, so that a swapped pair would
            // be noticed.
            EXPECT_EQ(error.GetText(), c.text) << c.key;
            EXPECT_EQ(error.GetLevel(), 4);
            EXPECT_EQ(error.GetMajor(), 5);
            EXPECT_EQ(error.GetMinor(), 6);
            EXPECT_EQ(error.ShouldShow(), c.show);
        }
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(c.key) + "\n");
        EXPECT_THAT(log.text(), HasSubstr(c.logged)) << c.key;
    }
}

TEST(ErrorManager, AnEmptyLocalisationGivesTheFallbackText)
{
    // The installed dictionary is shared by the whole process and is handed over by unique
    // pointer. It has to be taken out again before the test ends, or later tests would find every
    // text empty.
    qelcore::config::Localizer::Install(std::make_unique<EmptyLocalizer>());
    ErrorManager manager;
    ::testing::internal::CaptureStdout();
    // Starts empty, so the comparison at the end also fails if ThrowError returns without
    // throwing.
    std::u16string text;
    try {
        manager.ThrowError(1, "$$$/x/Known=Known", 0, 0, false, {});
    } catch (const WendleException& error) {
        text = error.GetText();
    }
    ::testing::internal::GetCapturedStdout();
    qelcore::config::Localizer::Install(nullptr);
    EXPECT_EQ(text, u"Unknown error in QEL library") << "the fallback's own text empty too: its default stands";
}

// An alert runs an event loop, in which worker threads' reports arrive: the same text is not stacked on itself.
TEST(ErrorReports, ATextRepeatedWhileItsReportIsOpenGoesToTheLogOnly)
{
    const CapturedConsoleLog log;
    std::vector<std::u16string> shown;
    // The sink reports again from inside itself, which stands in for messages arriving while an
    // alert is open. During the first "Capture failed", the same text goes to the log, "Other
    // failure" reaches the sink, and the same text goes to the log once more. After the sink has
    // returned, the sixth step, a plain repeat, is shown again.
    SetReportSink([&shown](const std::u16string& text) {
        // Recorded before the size is looked at: the nested "Other failure" then finds two entries
        // and doesn't start another round of reports.
        shown.push_back(text);
        if (shown.size() == 1) {
            ReportLocalizedError("$$$/x/Capture=Capture failed");
            ReportLocalizedError("$$$/x/Other=Other failure");
            ReportLocalizedError("$$$/x/Capture=Capture failed");
        }
    });
    ReportLocalizedError("$$$/x/Capture=Capture failed");
    ReportLocalizedError("$$$/x/Capture=Capture failed");
    // The sink holds a reference to `shown`, so it is removed while that vector still exists.
    SetReportSink({});
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"Capture failed", u"Other failure", u"Capture failed"}))
        << "another text shows beside it; the same text again once its report closed";
    EXPECT_THAT(log.text(), HasSubstr("Report (repeated while its alert is open): Capture failed"));
}

// The return value tells whether the exception was recognised, and the text tells what to show. A
// foreign exception gives false and leaves the text alone. A framework error marked not to be
// shown gives true with an empty text, so callers must not take an empty text for an unknown
// error.
TEST(ErrorManager, TheInterpreterKnowsTheFrameworksErrorsOnly)
{
    // A recognisable starting value, which tells a text left alone from one that was cleared.
    std::u16string text = u"untouched";
    EXPECT_FALSE(InterpretError(std::runtime_error("other"), text));
    EXPECT_EQ(text, u"untouched");
    EXPECT_TRUE(InterpretError(WendleException(1, "$$$/k=t", 0, 0, true, u"shown"), text));
    EXPECT_EQ(text, u"shown");
    EXPECT_TRUE(InterpretError(WendleException(1, "$$$/k=t", 0, 0, false, u"hidden"), text));
    EXPECT_EQ(text, u"");
}

// Gives scripts two native functions to fail with, `raise` and `guard`, while the error hooks are
// installed. The base class opens the state first, so `L` is ready when the functions are
// registered.
class ErrorHooks : public ScriptState {
protected:
    ErrorHooks()
    {
        InstallErrorHooks();
        lua_register(L, "raise", raise);
        lua_register(L, "guard", guard);
    }
    // Runs before the base destructor, so both hooks are already off when the state closes. They
    // are not bound to one state and would otherwise stay in force for the tests that follow.
    ~ErrorHooks() override
    {
        ZtExceptions_setThrowHook(nullptr);
        ZtExceptions_setCatchExceptionHook(nullptr);
    }

    // raise(kind): a native function that throws.
    static int raise(lua_State* L)
    {
        const std::string kind = luaL_checkstring(L, 1);
        if (kind == "runtime")
            throw std::runtime_error("native failure");
        if (kind == "bad_alloc")
            throw std::bad_alloc();
        if (kind == "shown" || kind == "hidden")
            throw WendleException(1, "$$$/k=t", 0, 0, kind == "shown", u"t");
        if (kind == "lua")
            throw LuaException();
        // Reached by `foreign` and by every kind not named above. An int has no std::exception
        // base, so a handler can't get a message from it.
        throw 42;
    }

    // guard(f): calls f in a protected call of its own, as native code running a script callback does.
    static int guard(lua_State* L)
    {
        // Leaves just the function on the stack, where lua_pcall expects it. On failure lua_pcall
        // leaves its message there and the status is pushed above it; returning 1 hands the script
        // only the status, and the error itself goes no further.
        lua_settop(L, 1);
        lua_pushinteger(L, lua_pcall(L, 0, 0, 0));
        return 1;
    }
};

// The first error is caught by the script's own pcall and the second ends the chunk, yet both are
// logged with a traceback. One recorder covers both, so the user hears of the trouble once.
// Counting the separator alone and then the separator with the indented line after it shows that
// neither traceback lacks its native stack.
TEST_F(ErrorHooks, TwoScriptErrorsLogTwoTracebacksAndReportOnce)
{
    const CapturedConsoleLog log;
    const RecordedReports reports;
    EXPECT_EQ(run("local function deep() error('first failure') end\n"
                  "local ok, message = pcall(deep)\n"
                  "return message").second,
              "test:1: first failure");
    EXPECT_EQ(run("error('second failure')").first, LUA_ERRRUN);
    const std::string text = log.text();
    EXPECT_EQ(occurrences(text, "---------------------------------"), 2u);
    EXPECT_THAT(text, HasSubstr("test:1: first failure\r\n  "));
    EXPECT_THAT(text, HasSubstr("    1: [unnamed] - test:1\r\n")) << "called by pcall, without a name";
    EXPECT_THAT(text, HasSubstr("test:1: second failure\r\n  "));
    EXPECT_EQ(occurrences(text, "---------------------------------\r\n\r\n    "), 2u) << "each with the native stack";
    EXPECT_EQ(reports.texts, std::vector<std::u16string>{seriousReport});
}

TEST_F(ErrorHooks, AScriptErrorInAGuardedTaskMakesItFail)
{
    const RecordedReports reports;
    ErrorManager manager;
    // Returns 0 when the script failed as intended and 5 when it did not. RunGuarded would pass
    // either one on, so a status of 1 proves that the hook noted the error.
    const auto task = [this](void*, void*) { return run("error('inside a task')").first == LUA_ERRRUN ? 0 : 5; };
    EXPECT_EQ(manager.RunGuarded(task, nullptr, nullptr), 1);
}

// Here nothing in the script catches the exception. The framework's own exceptions are never
// logged, and of these only the one marked to be shown is reported. Other exceptions are logged
// with their message, or as unknown if they have none, followed by the script traceback that names
// `raise`.
TEST_F(ErrorHooks, NativeExceptionsAtTheScriptBoundaryAreLoggedAndReportedByKind)
{
    const struct {
        const char* kind;
        const char* logged;  // null: nothing logged
        std::vector<std::u16string> reports;
    } cases[] = {
        {"lua", nullptr, {}},
        {"hidden", nullptr, {}},
        {"shown", nullptr, {seriousReport}},
        {"runtime", "native failure\r\n  ", {seriousReport}},
        {"bad_alloc", "std::bad_alloc\r\n  ", {outOfMemoryReport}},
        {"foreign", "Unknown Exception\r\n  ", {seriousReport}},
    };
    for (const auto& c : cases) {
        const CapturedConsoleLog log;
        const RecordedReports reports;
        // Asks only that the chunk failed, without fixing the status, since the kinds need not
        // share one.
        EXPECT_NE(run(std::string("raise('") + c.kind + "')").first, 0) << c.kind;
        EXPECT_EQ(reports.texts, c.reports) << c.kind;
        if (c.logged) {
            EXPECT_THAT(log.text(), HasSubstr(c.logged)) << c.kind;
            EXPECT_THAT(log.text(), HasSubstr("global raise - C\r\n")) << c.kind;
        } else {
            EXPECT_EQ(log.text(), "") << c.kind;
        }
    }
}

// What counts is which protected call is nearest to the native exception. If it is the script's
// own pcall or xpcall, even under another name such as `p`, the script gets the error back and the
// user is not told. In the `guard` row the nearest one is native, so the error is reported
// although a script pcall lies further out. Running out of memory is reported in either case, and
// so is an error that the script raises with `error`.
TEST_F(ErrorHooks, AnErrorAScriptGetsBackIsLoggedButNotReportedAsSerious)
{
    const struct {
        const char* chunk;
        std::vector<std::u16string> reports;
        const char* logged;  // null: nothing logged
    } cases[] = {
        {"return pcall(raise, 'runtime')", {}, "native failure\r\n  "},
        {"return pcall(function() local failed = raise('foreign') return failed end)", {}, "Unknown Exception\r\n  "},
        {"return xpcall(function() raise('shown') end, function(message) return message end)", {}, nullptr},
        {"local p = pcall return p(raise, 'runtime')", {}, "native failure\r\n  "},
        {"return loadstring('local = 1')", {}, "[string \"local = 1\"]:1: "},
        {"return pcall(raise, 'bad_alloc')", {outOfMemoryReport}, "std::bad_alloc\r\n  "},
        {"return pcall(guard, function() raise('runtime') end)", {seriousReport}, "native failure\r\n  "},
        {"return pcall(error, 'raised')", {seriousReport}, "raised\r\n  "},
    };
    for (const auto& c : cases) {
        const CapturedConsoleLog log;
        const RecordedReports reports;
        // Each chunk returns normally, because the failure stays inside its protected call or, for
        // loadstring, comes back as a result.
        EXPECT_EQ(run(c.chunk).first, 0) << c.chunk;
        EXPECT_EQ(reports.texts, c.reports) << c.chunk;
        if (c.logged)
            EXPECT_THAT(log.text(), HasSubstr(c.logged)) << c.chunk << ": logged all the same";
        else
            EXPECT_EQ(log.text(), "") << c.chunk;
    }
}

}
}
