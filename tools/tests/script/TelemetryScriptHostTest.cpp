// telemetry-script --host: the program's reports and hooks, and its General library with the demangler,
// the user's locale, launched programs and URL requests.
#include "app/host/tests/TestHttpServer.h"
#include "tools/tests/script/ScriptFiles.h"

#include <boost/process.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace telemetry::testing {
namespace {

namespace bp = boost::process;
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

std::string script(const std::string& name, const std::string& code)
{
    // A later call with the same name replaces the file.
    const fs::path path = temporary(name);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the driver is started on the path.
    std::ofstream(path, std::ios::binary) << code;
    return path.string();
}

// telemetry-script --host with the arguments, in TMPDIR, with the environment changed as given (an empty
// value removes the variable).
Outcome runHost(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& changes = {})
{
    // The --host option goes ahead of the caller's arguments, which may begin with further options
    // such as --app and go on with the script and its own arguments.
    std::vector<std::string> all{"--host"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return platform::testenv::runProgram(TELEMETRY_SCRIPT, all, {temporary(""), "", changes});
}

// Overlapping matches count, because the search goes on one character after the last match: "aa"
// occurs twice in "aaa".
size_t occurrences(const std::string& text, const std::string& needle)
{
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

TEST(TelemetryScriptHost, TheProgramsGeneralReportsAndHooks)
{
    // The script prints ten lines, checked one by one below. Its pcalls keep the raised errors
    // from ending it, so the run can finish with status 0 while the error reports are still looked
    // for in the error output.
    const Outcome outcome = runHost({"--no-capture", script("general.lua", R"(
        local names = {"log", "currentTimeMillis", "demangleBrisalName", "getTelemetryConfigFilePaths", "openURLAsync",
          "getChangelistNumber", "getNumberSeparators", "encodeXMLCharacters", "isWebkitEnabled", "getDebugOutputPath",
          "executeCommandLine", "isChromeRunning", "convertFullWidthAndIdeographicCharacters", "openURL", "captureBitmap",
          "compareBitmaps", "getPixels", "compareFiles", "startCppFilt", "stopCppFilt", "getRealMemoryInUse",
          "getRealPrivateMemoryInUse", "makeFilePrivate"}
        local count = 0
        for name in pairs(General) do count = count + 1 end
        for _, name in ipairs(names) do assert(type(General[name]) == "function", name) end
        print(count, General.demangleBrisalName("_ZN3foo3barEv"), General.getChangelistNumber(),
              General.isWebkitEnabled(), General.isChromeRunning())
        print(pcall(General.captureBitmap, "shot.png", 0, 0, 10, 40))
        print(General.encodeXMLCharacters("<a & 'b'>"), General.convertFullWidthAndIdeographicCharacters("ＡＢ１　。"))
        local home, config = os.getenv("HOME"), os.getenv("XDG_CONFIG_HOME")
        print(General.getTelemetryConfigFilePaths()[1] == config .. "/Pelisca/.telemetry.cfg")
        local paths = General.getTelemetryConfigFilePaths(true)
        print(#paths, paths[1] == home .. "/.telemetry.cfg")
        os.execute("mkdir -p '" .. config .. "/chromium/Default'")
        paths = General.getTelemetryConfigFilePaths(true)
        print(#paths, paths[2] == config .. "/chromium/Default/Pepper Data/Brumble Vintar/UserHome/.telemetry.cfg")
        print(General.getDebugOutputPath("dump", ".txt"):sub(#home + 1))
        print(General.compareFiles(arg[0], arg[0]), General.compareFiles(arg[0], home .. "/missing"),
              General.getRealMemoryInUse() > 0, General.currentTimeMillis() < 60000)
        General.log("a line of the script")
        print(pcall(error, "first failure"))
        print(pcall(error, "second failure")))")});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    std::istringstream lines(outcome.out);
    std::vector<std::string> out;
    for (std::string line; std::getline(lines, line);)
        out.push_back(line);
    ASSERT_EQ(out.size(), 10u) << outcome.out << outcome.err;
    // The script has asserted that 23 listed names are functions, and 23 is also the number of
    // entries in General, so a function added to or removed from General fails here until the list
    // and the count follow.
    EXPECT_EQ(out[0], "23\tfoo::bar()\t1.1.1.354079\tfalse\tfalse");
    EXPECT_EQ(out[1], "false\tno screen to read");
    // The full-width letters and digit become plain ones, the ideographic space a blank and the
    // ideographic full stop a dot.
    EXPECT_EQ(out[2], "&lt;a &amp; &apos;b&apos;&gt;\tAB1 .");
    EXPECT_EQ(out[3], "true");
    // Asked with true, the list has just the file in the home folder as long as there is no
    // Chromium profile. The script then creates chromium/Default, and the next call has a second
    // path inside it.
    EXPECT_EQ(out[4], "1\ttrue");
    EXPECT_EQ(out[5], "2\ttrue");
    // The script cuts the home folder off the front, so the pattern covers the rest: the given
    // name, a date of eight digits, T, a time of six digits with an optional fraction, and the
    // given extension.
    EXPECT_THAT(out[6], MatchesRegex("/PeliscaDocuments/dump [0-9]{8}T[0-9]{6}(\\.[0-9]+)?\\.txt"));
    // A file equals itself and differs from a missing one. The last value shows that the
    // millisecond clock does not count from the Unix epoch, as it is still below one minute.
    EXPECT_EQ(out[7], "true\tfalse\ttrue\ttrue");
    EXPECT_EQ(out[8], "false\tfirst failure");
    EXPECT_EQ(out[9], "false\tsecond failure");
    EXPECT_THAT(outcome.err, HasSubstr("a line of the script\r\n"));
    // Both errors were caught by pcall, and still each is reported once with its stack.
    EXPECT_EQ(occurrences(outcome.err, "first failure\r\n    0: [unnamed] - C\r\n"), 1u) << outcome.err;
    EXPECT_EQ(occurrences(outcome.err, "second failure\r\n    0: [unnamed] - C\r\n"), 1u);
    // The message for the user comes once in the whole run, although more than one error was
    // raised.
    EXPECT_EQ(occurrences(outcome.err, "Report: Oops! Something broke. Please save your work and restart Pelisca.\n\r\n"),
              1u);
}

TEST(TelemetryScriptHost, NumberSeparatorsAreTheUsersLocales)
{
    const fs::path locales = temporary("locales");
    fs::create_directories(locales);
    // The locale is compiled into TMPDIR, so the test does not depend on which locales are
    // installed. Where localedef cannot build it, the test is skipped.
    const int made = bp::system(bp::search_path("localedef"), "-i", "de_DE", "-f", "UTF-8",
                                (locales / "de_DE.UTF-8").string(), bp::std_out > bp::null, bp::std_err > bp::null);
    if (made != 0 || !fs::exists(locales / "de_DE.UTF-8"))
        GTEST_SKIP() << "localedef could not make de_DE";
    // The third value, tostring(1.5), would show a comma if the driver had switched its own number
    // format to the user's locale.
    const std::string separators = script("separators.lua", R"(
        local s = General.getNumberSeparators()
        print(s.decimalSeparator, s.thousandSeparator, tostring(1.5)))");
    // LC_ALL and LC_NUMERIC take precedence over LANG, so both are removed to let LANG decide.
    // LOCPATH leads the C library to the locale just made.
    const std::map<std::string, std::string> german{{"LOCPATH", locales.string()}, {"LANG", "de_DE.UTF-8"},
                                                    {"LC_ALL", ""}, {"LC_NUMERIC", ""}};
    EXPECT_EQ(runHost({"--no-capture", separators}, german).out, ",\t.\t1.5\n") << "the process's own numbers stay C";
    EXPECT_EQ(runHost({"--app", "--no-capture", separators}, german).out, ",\t.\t1.5\n") << "no stand-in in their place";
    // With no locale named the separators are a dot and a comma, and a locale that does not exist
    // gives the same pair.
    EXPECT_EQ(runHost({"--no-capture", separators}, {{"LANG", ""}, {"LC_ALL", ""}, {"LC_NUMERIC", ""}}).out,
              ".\t,\t1.5\n");
    EXPECT_EQ(runHost({"--no-capture", separators}, {{"LC_ALL", "xx_NOWHERE.UTF-8"}}).out, ".\t,\t1.5\n");
}

TEST(TelemetryScriptHost, ALaunchedCommandLineIsSplitWithoutAShell)
{
    const fs::path recorder = temporary("record-arguments");
    // The recorder writes its arguments, one to a line, to a .part file and renames it when done,
    // so the waiting loop below cannot find a half-written list.
    std::ofstream(recorder) << "#!/bin/sh\nout=$1; shift\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.part\"\n"
                               "mv \"$out.part\" \"$out\"\n";
    fs::permissions(recorder, fs::perms::owner_all);
    const fs::path recorded = temporary("arguments.txt");
    const Outcome outcome = runHost({"--no-capture", script("launch.lua", R"(
        General.executeCommandLine(arg[1] .. " " .. arg[2] .. [[ a;b '$(touch pwned)' "c d" `touch pwned`]])
        General.executeCommandLine("/nonexistent/program and arguments"))"),
                                     recorder.string(), recorded.string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The driver can end before the launched program has written its list, so the file is awaited
    // for up to ten seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(recorded) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Quotes group words and are removed, while the semicolon, the dollar sign and the backquotes
    // stay plain characters. The unquoted backquoted text is therefore split at its blank into two
    // arguments.
    EXPECT_EQ(readText(recorded), "a;b\n$(touch pwned)\nc d\n`touch\npwned`\n");
    // The driver runs in TMPDIR, so a shell that had carried out either touch would have left the
    // file here.
    EXPECT_FALSE(fs::exists(temporary("pwned")));
}

TEST(TelemetryScriptHost, UrlRequestsCallBackOnTheMainThread)
{
    const pelisca::testing::TestHttpServer server;
    if (server.port() == 0)
        GTEST_SKIP() << "no python3";
    const fs::path ended = temporary("script-ended");
    // The third callback quits Driver.run, so the 30 seconds are just an upper limit. The request
    // for /silent is left open when the script ends, and the file named by arg[3] is written last
    // to mark that moment.
    const Outcome outcome = runHost({"--no-capture", script("urls.lua", R"(
        local host, port = arg[1], tonumber(arg[2])
        local results = {}
        local function record(ok, body)
          results[#results + 1] = tostring(ok) .. " " .. tostring(body)
          if #results == 3 then Driver.quit() end
        end
        General.openURLAsync(host, "/words", record)
        General.openURLAsync(host, "/missing", function(...) record(...) error("a failing callback") end)
        General.openURLAsync(host, "/short", record)
        print(#results, Driver.run(30))
        print(results[1], results[2], results[3])
        print(General.openURL("127.0.0.1", port, "/words"), pcall(General.openURL, "localhost", port, "/words"))
        General.openURLAsync(host, "/silent", record)
        assert(io.open(arg[3], "w")):close())"),
                                     server.host(), std::to_string(server.port()), ended.string()});
    // The time is taken from the file clock so that it can be compared with the marker's time of
    // writing.
    const auto exited = fs::file_time_type::clock::now();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    std::istringstream lines(outcome.out);
    std::string line;
    std::getline(lines, line);
    // Lua evaluates the arguments from left to right: no callback has run when the three requests
    // have been made, and Driver.run then returns true because it was told to quit.
    EXPECT_EQ(line, "0\ttrue");
    std::getline(lines, line);
    // The results stand in the order of the requests. A missing page gives false and no body.
    EXPECT_EQ(line, "true   ok done\tfalse nil\ttrue 12345");
    std::getline(lines, line);
    // openURL takes a numeric address, while a host name raises an error.
    EXPECT_THAT(line, MatchesRegex("ok\tfalse\t.*address.*"));
    // The error thrown by the second callback is told on the error output. It stops neither the
    // third callback nor the script, which still ends with status 0.
    EXPECT_THAT(outcome.err, HasSubstr("a failing callback"));
    // The silent request would hold the program for its 10 s limit: the state's end ends it at once.
    ASSERT_TRUE(fs::exists(ended));
    EXPECT_LT(exited - fs::last_write_time(ended), std::chrono::seconds(8)) << "the request under way ends with the state";
}

}
}
