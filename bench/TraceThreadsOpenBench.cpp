// Trace files of 25, 50, 100 and 200 threads (100 spans each) opened in the program, from the open's start to the end
// of its progress dialog, beside telemetry-script --app loading the same file (the whole process), in the same run.
// With --baseline=PELISCA, an older build of the program opens each file too, in turns with this one (a copy of an
// optimised tree's bin and lib folders: the program finds its libraries beside itself). Medians of three, wall-clock
// milliseconds, offscreen. Prints figures, asserts nothing.
#include "platform/testenv/PrivateFolders.h"
#include "platform/testenv/RunProgram.h"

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

namespace {

namespace fs = std::filesystem;
using platform::testenv::ProgramSetting;
using platform::testenv::runProgram;

constexpr int kPasses = 3;
constexpr int kSpansPerThread = 100;
const int kThreadCounts[] = {25, 50, 100, 200};

// One process of one thread per tid, each named, with spans of 500 us half a millisecond apart.
void writeTrace(const fs::path& path, int threads)
{
    std::ostringstream text;
    text << "{\"traceEvents\":[\n";
    for (int tid = 1; tid <= threads; ++tid) {
        text << "{\"pid\":1,\"tid\":" << tid
             << ",\"ts\":0,\"ph\":\"M\",\"cat\":\"__metadata\",\"name\":\"thread_name\",\"args\":{\"name\":\"Worker "
             << tid << "\"}}";
        for (int span = 0, ts = 1000; span < kSpansPerThread; ++span, ts += 1000)
            text << ",\n{\"pid\":1,\"tid\":" << tid << ",\"ts\":" << ts << ",\"ph\":\"B\",\"cat\":\"work\",\"name\":\"Step\"},\n"
                 << "{\"pid\":1,\"tid\":" << tid << ",\"ts\":" << ts + 500 << ",\"ph\":\"E\",\"cat\":\"work\"}";
        text << (tid < threads ? ",\n" : "\n");
    }
    text << "]}\n";
    std::ofstream(path, std::ios::binary) << text.str();
}

// The figure printed as "NAME VALUE" on a line of the output; -1 when none.
double printed(const std::string& output, const std::string& name)
{
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(name + " ", 0) == 0)
            return std::atof(line.c_str() + name.size() + 1);
    return -1;
}

// The program's open of the file in a home of its own; -1 when it failed or left another number of runs.
double programOpen(const std::string& program, const fs::path& file, int threads, const fs::path& home)
{
    fs::remove_all(home);
    fs::create_directories(home / "runtime");
    fs::permissions(home / "runtime", fs::perms::owner_all);
    ProgramSetting setting;
    setting.environment = {
        {"HOME", home.string()}, {"TMPDIR", home.string()}, {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_STATE_HOME", (home / "state").string()}, {"XDG_DATA_HOME", (home / "data").string()},
        {"XDG_CACHE_HOME", (home / "cache").string()}, {"XDG_RUNTIME_DIR", (home / "runtime").string()},
        {"QT_QPA_PLATFORM", "offscreen"}, {"PELISCA_PORT", "0"}, {"TRACE_OPEN_FILE", file.string()}};
    const auto outcome =
        runProgram(program, {"--testtype", "probe", "--testsuite", BENCH_SCRIPTS "/trace_open.lua"}, setting);
    fs::remove_all(home);
    if (outcome.status != 0 || printed(outcome.out, "runs") != threads)
        return -1;
    return printed(outcome.out, "open");
}

double scriptLoad(const fs::path& file)
{
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = runProgram(TELEMETRY_SCRIPT, {"--app", file.string(), BENCH_SCRIPTS "/clock.lua"});
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return outcome.status == 0 ? wall : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string baselineOf(int argc, char** argv)
{
    const std::string option = "--baseline=";
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind(option, 0) == 0)
            return argv[i] + option.size();
    return {};
}

struct Figures {
    std::vector<double> program, baseline, script;
};

void printTable(const std::map<int, Figures>& figures, bool withBaseline)
{
    std::printf("%7s %10s%s %10s %16s%s\n", "threads", "pelisca", withBaseline ? "   baseline" : "", "script",
                "pelisca/script", withBaseline ? "  baseline/script" : "");
    for (const auto& [threads, row] : figures) {
        const double program = median(row.program), script = median(row.script);
        std::printf("%7d %10.0f", threads, program);
        if (withBaseline)
            std::printf(" %10.0f", median(row.baseline));
        std::printf(" %10.0f %16.2f", script, program / script);
        if (withBaseline)
            std::printf(" %16.2f", median(row.baseline) / script);
        std::printf("\n");
    }
}

}

int main(int argc, char** argv)
{
    const std::string baseline = baselineOf(argc, argv);
    const platform::testenv::PrivateFolders folders;
    std::map<int, fs::path> files;
    for (const int threads : kThreadCounts) {
        files[threads] = folders.Temp() / ("threads-" + std::to_string(threads) + ".trace");
        writeTrace(files[threads], threads);
    }
    std::map<int, Figures> figures;
    for (int pass = 0; pass < kPasses; ++pass)
        for (const int threads : kThreadCounts) {
            Figures& row = figures[threads];
            row.program.push_back(programOpen(PELISCA, files[threads], threads, folders.Temp() / "home"));
            if (!baseline.empty())
                row.baseline.push_back(programOpen(baseline, files[threads], threads, folders.Temp() / "home"));
            row.script.push_back(scriptLoad(files[threads]));
        }
    std::printf("Trace files of %d spans a thread opened: wall-clock ms, median of %d, offscreen (-1: failed)\n",
                kSpansPerThread, kPasses);
    printTable(figures, !baseline.empty());
    std::printf("script: telemetry-script --app FILE, the whole process\n");
    return 0;
}
