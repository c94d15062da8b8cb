// The program's start: from the start of the process to its first painted main window (the trace line
// "main window painted"), beside a bare Qt main window started the same way, offscreen and, when Xvfb is there,
// on an X server; and each one's resident memory one second after that paint. Prints figures, asserts nothing.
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

Sample Measure(const std::string& program, std::map<std::string, std::string> variables)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    const auto start = Clock::now();
    const pid_t pid = Spawn({program}, variables, pipeFds[1]);
    ::close(pipeFds[1]);
    Sample sample;
    if (pid > 0 && WaitForLine(pipeFds[0], "main window painted")) {
        sample.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        sample.rssKiB = ResidentKiB(pid);
    }
    ::close(pipeFds[0]);
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return sample;
}

Sample Median(std::vector<Sample> samples)
{
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.seconds < b.seconds; });
    return samples[samples.size() / 2];
}

void Report(const char* platform, std::map<std::string, std::string> variables, const fs::path& home)
{
    std::vector<Sample> program, bare;
    for (int run = 0; run < kRuns; ++run) {
        // A fresh home each time: no layout or settings of an earlier run.
        fs::remove_all(home);
        fs::create_directories(home / "runtime");
        fs::permissions(home / "runtime", fs::perms::owner_all);
        variables["HOME"] = home.string();
        variables["XDG_CONFIG_HOME"] = (home / ".config").string();
        variables["XDG_STATE_HOME"] = (home / ".local/state").string();
        variables["XDG_RUNTIME_DIR"] = (home / "runtime").string();
        program.push_back(Measure(PELISCA, variables));
        bare.push_back(Measure(BARE_WINDOW, variables));
    }
    const Sample p = Median(program), b = Median(bare);
    std::printf("%-10s pelisca %8.1f ms  %8ld KiB    bare Qt main window %8.1f ms  %8ld KiB    x%.2f time  x%.2f RSS\n",
                platform, p.seconds * 1000, p.rssKiB, b.seconds * 1000, b.rssKiB,
                b.seconds > 0 ? p.seconds / b.seconds : 0.0, b.rssKiB > 0 ? double(p.rssKiB) / double(b.rssKiB) : 0.0);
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
    fs::remove_all(home);
    return 0;
}
