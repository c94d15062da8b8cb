// A generated 100,000-frame ".kvl" opened in the program with the Frame Timeline shown, to the first drawn frame-time
// column, beside the native file load alone (in this process) and telemetry-script --app's load of the same file, in
// the same run: wall-clock and processor milliseconds, medians of three. Prints figures, asserts nothing.
#include "bench/support/SilentLoadHost.h"
#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/TelemetryFileLoader.h"
#include "telemetry/capture/tests/support/KvlFiles.h"
#include "telemetry/database/RunList.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Writes a generated capture to the temporary directory, then in each pass loads it four ways: in
// the program with the timeline shown, in the program with it closed, in the script tool, and
// through the loader in this process. The child programs go through run, which hands back an exit
// status and processor seconds. programLoad takes its figures from the lines the child prints,
// while scriptLoad times the whole child from outside. Each pass adds one Figure to every list,
// and print sets the median of each beside the native one.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 3;

// The -1 defaults stand for a load that gave no figure: scriptLoad and nativeLoad return them on
// failure.
struct Figure {
    double wallMs = -1;
    double processorMs = -1;
};

double processorSeconds(const rusage& usage)
{
    // User and system time are added, each kept as whole seconds plus microseconds: 2 s + 250,000
    // us and 1 s + 500,000 us give 3.75.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Runs the command with the variables added, its standard output into a file; its exit status and the processor
// seconds it used.
int run(const std::vector<std::string>& command, const std::map<std::string, std::string>& variables,
        const fs::path& output, double& processor)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry)
        entries.emplace_back(*entry);
    for (const auto& [name, value] : variables)
        entries.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    // posix_spawnp takes pointers to non-const characters but does not write through them, so the
    // const_cast is sound.
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The pointers are taken only once entries has stopped growing, because a later push_back
    // could move the strings and leave envp dangling.
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates at 1 and 2 do not carry the close-on-exec flag, while the originals do, so
    // the child starts with just the duplicates.
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, null, 2);
    pid_t pid = -1;
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out);
    ::close(null);
    int status = -1;
    rusage usage{};
    // wait4 reaps this one child and reports its usage, so earlier children do not add to the
    // figure. If nothing was started, processor keeps the caller's value.
    if (!started || ::wait4(pid, &status, 0, &usage) != pid)
        return -1;
    processor = processorSeconds(usage);
    // A child ended by a signal has no exit status and counts as -1, like one that never started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::map<std::string, double> printedFigures(const fs::path& output)
{
    std::map<std::string, double> figures;
    std::ifstream in(output);
    for (std::string line; std::getline(in, line);) {
        // The label may hold spaces itself, so the split is at the last one: "first column
        // processor 12.5" gives "first column processor" the value 12.5. Lines without a space are
        // skipped, and a repeated label keeps its last value.
        const size_t last = line.rfind(' ');
        if (last != std::string::npos)
            figures[line.substr(0, last)] = std::atof(line.c_str() + last + 1);
    }
    return figures;
}

// The program's probe: from the open's start to the first frame-time column (its own clocks), and the open alone;
// with hidden, the open with the Frame Timeline closed.
void programLoad(const fs::path& file, const fs::path& home, bool hidden, Figure& column, Figure& open)
{
    // Clears what the previous pass left in the directory, so settings and caches written there do
    // not carry over.
    fs::remove_all(home);
    fs::create_directories(home / "runtime");
    fs::permissions(home / "runtime", fs::perms::owner_all);
    std::map<std::string, std::string> variables = {
        {"HOME", home.string()}, {"TMPDIR", home.string()}, {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_STATE_HOME", (home / "state").string()}, {"XDG_DATA_HOME", (home / "data").string()},
        {"XDG_CACHE_HOME", (home / "cache").string()}, {"XDG_RUNTIME_DIR", (home / "runtime").string()},
        {"QT_QPA_PLATFORM", "offscreen"}, {"PELISCA_PORT", "0"}, {"TIMELINE_LOAD_FILE", file.string()}};
    if (hidden)
        variables["TIMELINE_LOAD_HIDDEN"] = "1";
    // The output lies beside the home directory, not in it, and is read before it is removed.
    const fs::path output = home.string() + ".out";
    double processor = 0;
    const int status = run({PELISCA, "--testtype", "probe", "--testsuite", BENCH_SCRIPTS "/timeline_load.lua",
                            "--testcase", "300"},
                           variables, output, processor);
    std::map<std::string, double> figures = printedFigures(output);
    fs::remove(output);
    if (status != 0)
        return;
    // The printed values are used unscaled, so the script must print milliseconds. A label it did
    // not print reads as 0, since operator[] inserts a zero.
    column = {figures["first column"], figures["first column processor"]};
    open = {figures["open"], figures["open processor"]};
}

Figure scriptLoad(const fs::path& file, const fs::path& scratch)
{
    const fs::path output = scratch.string() + ".script";
    double processor = 0;
    const auto start = Clock::now();
    const int status =
        run({TELEMETRY_SCRIPT, "--app", file.string(), BENCH_SCRIPTS "/clock.lua"}, {}, output, processor);
    // Covers the child from start to exit, so process start-up and shutdown count as well as the
    // load.
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    fs::remove(output);
    return status == 0 ? Figure{wall, processor * 1000} : Figure{};
}

Figure nativeLoad(const fs::path& file)
{
    const std::string path = file.string();
    // Widens byte by byte, which gives the right UTF-16 only for an ASCII path.
    const std::u16string widePath(path.begin(), path.end());
    telemetry::bench::SilentLoadHost host;
    telemetry::SimpleValueMap metadata;
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
    const int32_t id = telemetry::loadTelemetryFile(widePath, metadata, host);
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ::getrusage(RUSAGE_SELF, &after);
    if (id < 0)
        return {};
    // The run is closed after both clocks were read, so closing costs nothing in the figure and
    // the runs do not pile up in this process from pass to pass.
    telemetry::RunListGuard guard(true);
    guard.list().closeRun(uint32_t(id));
    return {wall, (processorSeconds(after) - processorSeconds(before)) * 1000};
}

// Picks the run in the middle by wall time and returns its own processor time with it, which need
// not be the median processor time. Wall times of 230, 210 and 250 give the run of 230. The list
// must not be empty.
Figure median(std::vector<Figure> figures)
{
    std::sort(figures.begin(), figures.end(), [](const Figure& a, const Figure& b) { return a.wallMs < b.wallMs; });
    return figures[figures.size() / 2];
}

// The factors are this figure over the native one: 500 ms against 200 ms prints x2.50. A native
// time that is not positive prints 0.00 and avoids the division.
void print(const char* what, const Figure& figure, const Figure& native)
{
    std::printf("%-44s %9.1f ms wall %9.1f ms processor    x%.2f, x%.2f of the native load\n", what, figure.wallMs,
                figure.processorMs, native.wallMs > 0 ? figure.wallMs / native.wallMs : 0.0,
                native.processorMs > 0 ? figure.processorMs / native.processorMs : 0.0);
}

}

int main()
{
    telemetry::setMemoryLimit(UINT64_MAX);
    const fs::path scratch = fs::temp_directory_path() / ("bench_timeline_load." + std::to_string(::getpid()));
    // The capture is a sibling of the scratch directory, because programLoad deletes that
    // directory at the start of every call.
    const fs::path file = scratch.string() + ".kvl";
    telemetry::testing::KvlOptions options;
    options.frames = 100000;
    telemetry::testing::writeFile(file, telemetry::testing::makeKvl(options));
    std::vector<Figure> columns, opens, hiddenOpens, scripts, natives;
    // The kinds of load take turns within a pass, so a slow spell of the machine falls on all of
    // them and not on one list alone.
    for (int pass = 0; pass < kRuns; ++pass) {
        Figure column, open, unused;
        programLoad(file, scratch, false, column, open);
        columns.push_back(column);
        opens.push_back(open);
        programLoad(file, scratch, true, unused, open);
        hiddenOpens.push_back(open);
        scripts.push_back(scriptLoad(file, scratch));
        natives.push_back(nativeLoad(file));
    }
    const Figure native = median(natives);
    std::printf("100,000-frame .kvl (%.1f MB), median of %d, offscreen; processor time of all threads\n",
                double(fs::file_size(file)) / 1e6, kRuns);
    print("pelisca: open to the first frame-time column", median(columns), native);
    print("pelisca: the open call alone", median(opens), native);
    print("pelisca: the open, Frame Timeline closed", median(hiddenOpens), native);
    print("telemetry-script --app FILE (whole process)", median(scripts), native);
    print("native file load alone (loadTelemetryFile)", native, native);
    fs::remove_all(scratch);
    fs::remove(file);
    return 0;
}
