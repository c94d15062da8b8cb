// The service bindings through qellua-run on a real display: the clipboard both ways against xclip, popups chosen
// with xdotool keys, two monitors made with xrandr; and a folder's lock as a user who is not root, through the program
// placed where that user can reach it.
#include "tools/tests/support/DumpProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using telemetry::testing::DumpOutcome;

const std::string kScripts = PROFILER_FIXTURES "/qellua";

// The program's path on PATH, or empty. (Boost's search would make Boost.Filesystem load the locale that other
// tests of this process set in the environment.)
std::string findTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const fs::path candidate = fs::path(folder) / name;
        std::error_code error;
        if (!folder.empty() && fs::is_regular_file(candidate, error))
            return candidate.string();
    }
    return {};
}

// The tools that are missing here, by name.
std::string missingTools(std::initializer_list<const char*> tools)
{
    std::string missing;
    for (const char* tool : tools) {
        if (findTool(tool).empty())
            missing += std::string(missing.empty() ? "" : ", ") + tool;
    }
    return missing;
}

// Runs the shell script under a fresh Xvfb two monitors wide, kept up between its clients; $1 is qellua-run and $2
// the scripts' folder.
DumpOutcome runUnderXvfb(const std::string& script)
{
    const std::string body = "export QT_QPA_PLATFORM=xcb\n"
                             "xrandr --setmonitor left 1024/270x768/200+0+0 screen >/dev/null\n"
                             "xrandr --setmonitor right 1024/270x768/200+1024+0 none >/dev/null\n" + script;
    return telemetry::testing::runProgram(findTool("xvfb-run"),
                                          {"-a", "-s", "-screen 0 2048x768x24 -noreset", "sh", "-c", body, "sh",
                                           QELLUA_RUN, kScripts});
}

#define REQUIRE_TOOLS(...)                                                                                          \
    do {                                                                                                            \
        const std::string missing = missingTools({__VA_ARGS__});                                                    \
        ASSERT_TRUE(missing.empty()) << "missing tools: " << missing << " (tools/setup.sh installs them)";         \
    } while (false)

}

TEST(QelluaRunServices, ClipboardRoundTripsBothWaysAgainstXclip)
{
    REQUIRE_TOOLS("xvfb-run", "Xvfb", "xclip", "xrandr");
    const fs::path folder = fs::temp_directory_path() / "clip";
    fs::create_directories(folder / "sub");
    const std::string script = R"SH(
        P=$1 S=$2 F=)SH" + folder.string() + R"SH(
        rm -f "$F/done"
        "$P" "$S/clipboard_put.lua" "$F/done" "$F" &
        for i in $(seq 300); do xclip -o -selection clipboard -t application/x-raw >/dev/null 2>&1 && break; sleep 0.1; done
        for t in UTF8_STRING application/x-vintar-rows application/x-Vintar-Cells text/html application/x-raw text/uri-list; do
            echo "out $t: $(xclip -o -selection clipboard -t $t | tr '\r\0' 'R0')"
        done
        touch "$F/done"; wait $!; echo "holder: $?"
        printf 'from xclip' | xclip -i -selection clipboard -t application/x-Vintar-Cells
        "$P" "$S/clipboard_get.lua" 'Vintar Cells'
        printf '<i>it</i>' | xclip -i -selection clipboard -t text/html
        "$P" "$S/clipboard_get.lua" 'HTML Format'
        printf 'plain words' | xclip -i -selection clipboard
        "$P" "$S/clipboard_get.lua" text
        printf "file://$F/sub\nfile://$F/b.txt\n" | xclip -i -selection clipboard -t text/uri-list
        "$P" "$S/clipboard_get.lua" files
    )SH";
    const DumpOutcome outcome = runUnderXvfb(script);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string f = folder.string();
    // Bytes end at their first zero; the file list keeps its line ends (shown as R).
    EXPECT_EQ(outcome.out, "out UTF8_STRING: h\xc3\xa9llo\n"
                           "out application/x-vintar-rows: rows 1 2\n"
                           "out application/x-Vintar-Cells: cells\n"
                           "out text/html: <b>bold</b>\n"
                           "out application/x-raw: ab\n"
                           "out text/uri-list: file://" + f + "/a.txtR\nfile://" + f + "/subR\n"
                           "holder: 0\n"
                           "true\tfrom xclip\n"
                           "true\t<i>it</i>\n"
                           "plain words\t0\t0\n"
                           "1\t" + f + "/b.txt\t1\t" + f + "/sub\n")
        << outcome.err;
}

TEST(QelluaRunServices, PopupsChosenByKeysAndReleasedWhileOpen)
{
    REQUIRE_TOOLS("xvfb-run", "Xvfb", "xdotool", "xrandr");
    const DumpOutcome outcome = runUnderXvfb(R"SH("$1" --timeout 30 "$2/popup.lua")SH");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "chosen\t22\nreleased\t0\n") << outcome.err;
}

TEST(QelluaRunServices, MonitorsOfATwoMonitorDisplay)
{
    REQUIRE_TOOLS("xvfb-run", "Xvfb", "xrandr");
    const DumpOutcome outcome = runUnderXvfb(R"SH("$1" "$2/monitors.lua")SH");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "2\n0\tnothing\n1\t0 0 1024 768\n2\t1024 0 1024 768\n3\tnothing\n"
                           "straddling\t1024 0 1024 768\nfirst\t0 0 1024 768\n")
        << outcome.err;
}

// `from` placed at `to` for everyone to read and run: another name for it when it is open to everyone already (and
// on the same file system), else a copy.
void placeOpenToAll(const fs::path& from, const fs::path& to)
{
    const fs::perms open = fs::perms::others_read | fs::perms::others_exec;
    std::error_code notLinked;
    if ((fs::status(from).permissions() & open) == open) {
        fs::create_hard_link(from, to, notLinked);
        if (!notLinked)
            return;
    }
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, open, fs::perm_options::add);
}

// The program and the shared libraries it loads from beside it, placed in `folder`, and the leak suppressions its
// sanitizers read: the checkout may lie in a folder that only its owner may enter. The options for the placed
// program's sanitizers come back in `leakOptions`.
fs::path placeProgramIn(const fs::path& folder, std::string& leakOptions)
{
    const fs::path program = QELLUA_RUN;
    for (const fs::path& path : {folder, folder / "bin", folder / "lib"}) {
        fs::create_directories(path);
        fs::permissions(path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    }
    const fs::path placed = folder / "bin" / program.filename();
    placeOpenToAll(program, placed);
    std::error_code none;
    for (const fs::directory_entry& library : fs::directory_iterator(program.parent_path().parent_path() / "lib", none))
        placeOpenToAll(library.path(), folder / "lib" / library.path().filename());
    const char* options = std::getenv("LSAN_OPTIONS");
    leakOptions = options ? options : "";
    const std::string key = "suppressions=";
    const std::size_t start = leakOptions.find(key);
    if (start != std::string::npos) {
        const std::size_t from = start + key.size(), end = std::min(leakOptions.find(':', from), leakOptions.size());
        const fs::path suppressions = folder / "lsan.supp";
        placeOpenToAll(leakOptions.substr(from, end - from), suppressions);
        leakOptions.replace(from, end - from, suppressions.string());
    }
    return placed;
}

TEST(QelluaRunServices, AFolderIsLockedForAUserWhoMayNotWriteInIt)
{
    REQUIRE_TOOLS("setpriv");
    const std::vector<std::string> asOtherUser = {"--reuid=65534", "--regid=65534", "--clear-groups"};
    const fs::path root = fs::temp_directory_path();
    const fs::path open = root / "open", closed = root / "closed";
    fs::create_directories(open);
    fs::create_directories(closed);
    // The user must reach both folders and the program, and may write only in the open one.
    fs::permissions(root, fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(open, fs::perms::all);
    fs::permissions(closed, fs::perms::owner_all | fs::perms::others_exec | fs::perms::others_read);
    std::string leakOptions;
    const fs::path program = placeProgramIn(root / "program", leakOptions);
    std::vector<std::string> reach = asOtherUser;
    reach.insert(reach.end(), {"test", "-x", program.string(), "-a", "-w", open.string()});
    if (telemetry::testing::runProgram(findTool("setpriv"), reach).status != 0)
        GTEST_SKIP() << "the user 65534 cannot reach " << root << " (a folder above it is closed to others)";

    const std::string chunk = "local F = require 'qellua.filesupport.FileUtils' print(F.DirIsLocked('" + closed.string() +
                              "'), F.DirIsLocked('" + open.string() + "'))";
    std::vector<std::string> arguments = asOtherUser;
    arguments.insert(arguments.end(), {"env", "-u", "QT_QPA_PLATFORM", "HOME=" + open.string(), "TMPDIR=" + open.string(),
                                       "XDG_RUNTIME_DIR=" + open.string(), "LSAN_OPTIONS=" + leakOptions,
                                       program.string(), "-e", chunk});
    const DumpOutcome outcome = telemetry::testing::runProgram(findTool("setpriv"), arguments);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "true\tfalse\n");
    // The probe is gone from the folder it was made in.
    EXPECT_TRUE(fs::is_empty(closed));
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(open, ignored))
        EXPECT_FALSE(entry.path().filename().string().rfind("qel", 0) == 0) << entry.path();
}
