// A stand-in for a network share whose server answers slowly, preloaded into the program by the tests: every look at
// the status of one file (SLOW_STAT_PATH, named as the program names it) is answered SLOW_STAT_SECONDS late, as it was
// when asked, and is noted in SLOW_STAT_LOG as a line "main" or "other" by the thread that looked. Programs the program
// starts do not get it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const char* slowPath = nullptr;
double slowSeconds = 0;
const char* logPath = nullptr;

__attribute__((constructor)) void readSettings()
{
    slowPath = std::getenv("SLOW_STAT_PATH");
    const char* seconds = std::getenv("SLOW_STAT_SECONDS");
    slowSeconds = seconds ? std::atof(seconds) : 0;
    logPath = std::getenv("SLOW_STAT_LOG");
    unsetenv("LD_PRELOAD");
}

void note()
{
    if (!logPath)
        return;
    const int log = ::open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (log < 0)
        return;
    const bool mainThread = ::syscall(SYS_gettid) == ::getpid();
    const char* line = mainThread ? "main\n" : "other\n";
    const ssize_t written = ::write(log, line, std::strlen(line));
    static_cast<void>(written);
    ::close(log);
}

// A look at the slow file's status waits before its answer goes back, errno kept as the look left it.
void stall(const char* path)
{
    if (!slowPath || !path || std::strcmp(path, slowPath) != 0)
        return;
    const int saved = errno;
    note();
    timespec wait{time_t(slowSeconds), long((slowSeconds - double(time_t(slowSeconds))) * 1e9)};
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
    errno = saved;
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}

#define SLOW_STAT_PASS(name, type, parameters, arguments, path) \
    extern "C" int name parameters                             \
    {                                                          \
        static const auto real = next<type>(#name);            \
        const int result = real arguments;                     \
        stall(path);                                           \
        return result;                                         \
    }

SLOW_STAT_PASS(stat, int (*)(const char*, struct stat*), (const char* file, struct stat* status), (file, status), file)
SLOW_STAT_PASS(lstat, int (*)(const char*, struct stat*), (const char* file, struct stat* status), (file, status), file)
SLOW_STAT_PASS(stat64, int (*)(const char*, struct stat64*), (const char* file, struct stat64* status), (file, status),
               file)
SLOW_STAT_PASS(lstat64, int (*)(const char*, struct stat64*), (const char* file, struct stat64* status),
               (file, status), file)
SLOW_STAT_PASS(fstatat, int (*)(int, const char*, struct stat*, int),
               (int folder, const char* file, struct stat* status, int flags), (folder, file, status, flags), file)
SLOW_STAT_PASS(fstatat64, int (*)(int, const char*, struct stat64*, int),
               (int folder, const char* file, struct stat64* status, int flags), (folder, file, status, flags), file)
SLOW_STAT_PASS(statx, int (*)(int, const char*, int, unsigned, struct statx*),
               (int folder, const char* file, int flags, unsigned mask, struct statx* status),
               (folder, file, flags, mask, status), file)
