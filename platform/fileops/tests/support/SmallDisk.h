// A test's part run in a child process over a small file system of its own: a tmpfs mounted over one folder in the
// child's own mount and user namespaces, as an unprivileged user may make them, gone with the child and touching
// nothing outside. The part tells what it saw as text, which the test checks.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace platform::testing {

struct SmallDiskOutcome {
    bool ran = false;  // false where no private mount can be made: `text` says why
    std::string text;  // what the part told, or why it could not run
};

namespace smalldisk {

inline std::string lastFailure(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

inline bool writeAll(int descriptor, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t written = ::write(descriptor, text.data() + done, text.size() - done);
        if (written <= 0)
            return false;
        done += std::size_t(written);
    }
    return true;
}

inline bool writeProcFile(const char* file, const std::string& text)
{
    const int descriptor = ::open(file, O_WRONLY | O_CLOEXEC);
    const bool written = descriptor >= 0 && writeAll(descriptor, text);
    if (descriptor >= 0)
        ::close(descriptor);
    return written;
}

// Namespaces of the process's own, its user and group the same inside; a mount namespace alone where the system
// makes no user namespace and the process may mount (root). Empty, or why not.
inline std::string enterNamespaces()
{
    const std::string uid = std::to_string(::geteuid()), gid = std::to_string(::getegid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
        if (!writeProcFile("/proc/self/setgroups", "deny")
            || !writeProcFile("/proc/self/uid_map", uid + " " + uid + " 1")
            || !writeProcFile("/proc/self/gid_map", gid + " " + gid + " 1"))
            return lastFailure("cannot map the user into its namespace");
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return lastFailure("no mount namespace of its own");
    }
    // Mounts made from now on stay in this namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return lastFailure("cannot make the mounts private");
    return {};
}

// Runs in the child: its text, or why it could not run (status 77), goes through `out`.
[[noreturn]] inline void runPart(int out, const std::filesystem::path& folder, const std::string& size,
                                 const std::function<std::string()>& part)
{
    std::string failure = enterNamespaces();
    const std::string options = "size=" + size + ",mode=0700";
    if (failure.empty() && ::mount("smalldisk", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        failure = lastFailure("cannot mount a tmpfs");
    if (!failure.empty()) {
        writeAll(out, failure);
        ::_exit(77);
    }
    std::string text;
    try {
        text = part();
    } catch (const std::exception& error) {
        text = std::string("threw: ") + error.what();
    }
    ::_exit(writeAll(out, text) ? 0 : 1);  // no exit handler of the test process runs here
}

}

// Forks; the child mounts a tmpfs of `size` (as "1m") over `folder`, an existing folder, and runs `part` there. The
// part runs alone in its process: it must not use the test framework's checks, and says what it saw in its text.
inline SmallDiskOutcome onSmallDisk(const std::filesystem::path& folder, const std::string& size,
                                    const std::function<std::string()>& part)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return {true, smalldisk::lastFailure("no pipe")};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        smalldisk::runPart(pipeEnds[1], folder, size, part);
    }
    ::close(pipeEnds[1]);
    SmallDiskOutcome outcome{true, child < 0 ? smalldisk::lastFailure("cannot fork") : ""};
    char buffer[4096];
    for (ssize_t got; child > 0 && (got = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            outcome.text.append(buffer, std::size_t(got));
        else if (errno != EINTR)
            break;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 77)
        outcome.ran = false;
    else if (child > 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        outcome.text += "\nthe part ended with status " + std::to_string(status);
    return outcome;
}

// Fills the file system that holds `file` with that file until it takes no byte more: then only room already given
// to a file takes bytes. The error that stopped it before the file system was full, if any.
inline std::error_code fillUp(const std::filesystem::path& file)
{
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return {errno, std::system_category()};
    const std::string chunk(1 << 16, 'f');
    int failure = 0;
    for (std::size_t piece = chunk.size(); piece > 0 && failure == 0; piece /= 16) {
        while (::write(descriptor, chunk.data(), piece) > 0) {
        }
        failure = errno == ENOSPC ? 0 : errno;
    }
    ::close(descriptor);
    return {failure, std::system_category()};
}

}
