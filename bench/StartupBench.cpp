// The program's start: from the start of the process to its first painted main window (the trace line
// "main window painted") with the built-in layout and with an empty one, beside a bare Qt main window started the
// same way, offscreen and, when Xvfb is there, on an X server; and each one's resident memory one second after that
// paint. Then a generated 100,000-frame telemetry file named on the command line, from the start to its run being
// current, beside telemetry-dump decoding the same file. Prints figures, asserts nothing.
#include "telemetry/capture/tests/support/KvlFiles.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;

struct Sample {
    double seconds = -1;
    long rssKiB = -1;
};

long ResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

pid_t Spawn(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& variables, int errorFd,
            int outFd = -1)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (!variables.count(text.substr(0, text.find('='))))
            entries.push_back(text);
    }
    for (const auto& [name, value] : variables)
        entries.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (errorFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, errorFd, 2);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Reads the pipe until the line comes or 30 seconds pass.
bool WaitForLine(int fd, const std::string& line)
{
    std::string seen;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        seen.append(buffer, static_cast<size_t>(got));
        if (seen.find(line) != std::string::npos)
            return true;
    }
    return false;
}

// Starts the program and waits for the line on standard error (or, with onOutput, standard output); the seconds
// to it and the resident memory a second later, unless only the time is asked.
Sample Measure(const std::vector<std::string>& command, std::map<std::string, std::string> variables,
               const std::string& line = "main window painted", bool onOutput = false, bool memory = true)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    const auto start = Clock::now();
    const pid_t pid = onOutput ? Spawn(command, variables, -1, pipeFds[1]) : Spawn(command, variables, pipeFds[1]);
    ::close(pipeFds[1]);
    Sample sample;
    if (pid > 0 && WaitForLine(pipeFds[0], line)) {
        sample.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (memory) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            sample.rssKiB = ResidentKiB(pid);
        }
    }
    ::close(pipeFds[0]);
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return sample;
}

// The seconds a command takes to its end, its output discarded; -1 when it fails.
double TimeToEnd(const std::vector<std::string>& command)
{
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const auto start = Clock::now();
    const pid_t pid = Spawn(command, {}, null, null);
    int status = -1;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
    ::close(null);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

Sample Median(std::vector<Sample> samples)
{
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.seconds < b.seconds; });
    return samples[samples.size() / 2];
}

// One window, one empty frame: what the program shows for a layout name it does not know.
const char* const kEmptyLayout = R"({
    "QEL_Wrkspce": "1.2",
    "SerCfgMax": 1,
    "TopLevelFrame-0": {
        "HasLeftBar": false, "HasRightBar": false, "HasStatBar": false, "HasToolBar": false,
        "SzPos": ["206", "85", "1471", "930"],
        "Frame": {"CurrTab": 0, "TabIDs": [], "Vis": true}
    }
}
)";

// A fresh home: no layout or settings of an earlier run, but the layout of the last exit when one is given.
std::map<std::string, std::string> FreshHome(std::map<std::string, std::string> variables, const fs::path& home,
                                             const char* lastLayout)
{
    fs::remove_all(home);
    fs::create_directories(home / "runtime");
    fs::permissions(home / "runtime", fs::perms::owner_all);
    variables["HOME"] = home.string();
    variables["XDG_CONFIG_HOME"] = (home / ".config").string();
    variables["XDG_STATE_HOME"] = (home / ".local/state").string();
    variables["XDG_RUNTIME_DIR"] = (home / "runtime").string();
    if (lastLayout) {
        const fs::path folder = home / ".config/Pelisca/Workspaces/LastUsed";
        fs::create_directories(folder);
        std::ofstream(folder / "LastUsed.json") << lastLayout;
    }
    return variables;
}

void Print(const char* platform, const char* what, const Sample& sample, const Sample& bare)
{
    std::printf("%-10s %-28s %8.1f ms  %8ld KiB    x%.2f time  x%.2f RSS of the bare Qt main window\n", platform, what,
                sample.seconds * 1000, sample.rssKiB, bare.seconds > 0 ? sample.seconds / bare.seconds : 0.0,
                bare.rssKiB > 0 ? double(sample.rssKiB) / double(bare.rssKiB) : 0.0);
}

void Report(const char* platform, const std::map<std::string, std::string>& variables, const fs::path& home)
{
    std::vector<Sample> program, empty, bare;
    for (int run = 0; run < kRuns; ++run) {
        program.push_back(Measure({PELISCA}, FreshHome(variables, home, nullptr)));
        empty.push_back(Measure({PELISCA}, FreshHome(variables, home, kEmptyLayout)));
        bare.push_back(Measure({BARE_WINDOW}, FreshHome(variables, home, nullptr)));
    }
    const Sample b = Median(bare);
    Print(platform, "pelisca, built-in layout", Median(program), b);
    Print(platform, "pelisca, empty layout", Median(empty), b);
    Print(platform, "bare Qt main window", b, b);
}

// The file on the command line to its run being current (a probe prints "current N frames"), beside the program's
// start with the probe alone and telemetry-dump of the file.
void ReportCommandLineLoad(const std::map<std::string, std::string>& variables, const fs::path& home)
{
    const fs::path file = fs::temp_directory_path() / ("bench_startup." + std::to_string(::getpid()) + ".kvl");
    telemetry::testing::KvlOptions options;
    options.frames = 100000;
    telemetry::testing::writeFile(file, telemetry::testing::makeKvl(options));
    std::map<std::string, std::string> probe = variables;
    probe["PELISCA_TEST_ROOT"] = PROFILER_SOURCE_DIR "/app/tests/tavrelTests";
    probe["MAINWINDOW_CAPTURE"] = file.string();
    const std::vector<std::string> command = {PELISCA, "--testtype", "probe", "--testsuite",
                                              PROFILER_SOURCE_DIR "/app/tests/tavrelTests/mainwindow/current.lua"};
    std::vector<std::string> withFile = command;
    withFile.push_back(file.string());
    std::vector<Sample> loaded, started;
    std::vector<double> dumped;
    for (int run = 0; run < 3; ++run) {
        loaded.push_back(Measure(withFile, FreshHome(probe, home, nullptr), "current ", true, false));
        probe["MAINWINDOW_CAPTURE"] = "";
        started.push_back(Measure(command, FreshHome(probe, home, nullptr), "no capture", true, false));
        probe["MAINWINDOW_CAPTURE"] = file.string();
        dumped.push_back(TimeToEnd({TELEMETRY_DUMP, file.string()}));
    }
    std::sort(dumped.begin(), dumped.end());
    const Sample l = Median(loaded), s = Median(started);
    std::printf("\n100,000-frame .kvl (%.1f MB) on the command line, median of 3, offscreen\n",
                double(fs::file_size(file)) / 1e6);
    std::printf("pelisca FILE to the run being current %8.1f ms\n", l.seconds * 1000);
    std::printf("pelisca without FILE to the probe     %8.1f ms\n", s.seconds * 1000);
    std::printf("telemetry-dump FILE                   %8.1f ms    load in the program (difference) x%.2f of it\n",
                dumped[1] * 1000, dumped[1] > 0 ? (l.seconds - s.seconds) / dumped[1] : 0.0);
    fs::remove(file);
}

// A private Xvfb on a display it chooses; its pid, or -1 without one.
pid_t StartXvfb(std::string& display)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    const pid_t pid = Spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                             "tcp"},
                            {}, -1);
    ::close(pipeFds[1]);
    std::string number;
    char c = 0;
    pollfd ready{pipeFds[0], POLLIN, 0};
    while (pid > 0 && ::poll(&ready, 1, 10000) > 0 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n')
        number.push_back(c);
    ::close(pipeFds[0]);
    if (number.empty()) {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        return -1;
    }
    display = ":" + number;
    return pid;
}

}

int main()
{
    const fs::path home = fs::temp_directory_path() / ("bench_startup." + std::to_string(::getpid()));
    std::printf("start to the first painted main window (median of %d) and resident memory one second later\n", kRuns);
    Report("offscreen", {{"QT_QPA_PLATFORM", "offscreen"}, {"PELISCA_TRACE", "Pelisca:1"}, {"PELISCA_PORT", "0"}}, home);
    std::string display;
    const pid_t xvfb = StartXvfb(display);
    if (xvfb > 0) {
        Report("xvfb", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display}, {"PELISCA_TRACE", "Pelisca:1"}, {"PELISCA_PORT", "0"}},
               home);
        ::kill(xvfb, SIGTERM);
        ::waitpid(xvfb, nullptr, 0);
    } else {
        std::printf("xvfb       (no Xvfb here)\n");
    }
    ReportCommandLineLoad({{"QT_QPA_PLATFORM", "offscreen"}, {"PELISCA_PORT", "0"}}, home);
    fs::remove_all(home);
    return 0;
}
