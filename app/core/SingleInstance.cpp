// The instance lock, the hand-over socket and the sender's retries.
#include "app/core/SingleInstance.h"

#include "platform/descriptors/Descriptor.h"
#include "toolkit/qelcore/utility/ConsoleLog.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

namespace pelisca {

namespace {

using platform::Descriptor;

// Settles which start is the running instance and carries a later start's arguments to it.
// InstanceFolder picks the place for the lock and the socket, and InstanceLock holds the lock
// while its object lives. The holder listens through ListenOnInstanceSocket, and the others send
// through HandOverToRunningInstance. The lock must be held before listening, because that removes
// whatever socket is at the path.
bool IsPrivateFolderOfOurs(const std::filesystem::path& folder)
{
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 077) == 0;
}

// The path must fit with its ending zero: where sun_path has 108 bytes, 107 characters pass and
// 108 fail.
bool FillAddress(const std::filesystem::path& socket, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    const std::string path = socket.string();
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// One send may take only part of the bytes, so the rest is offered again. MSG_NOSIGNAL turns a
// vanished receiver into an error instead of a SIGPIPE that would end the process.
bool WriteAll(int fd, const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::send(fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        written += static_cast<size_t>(step);
    }
    return true;
}

}

std::optional<std::filesystem::path> InstanceFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        std::error_code error;
        if (std::filesystem::is_directory(runtime, error))
            return std::filesystem::path(runtime);
    }
    const std::filesystem::path ours = "/tmp/pelisca-" + std::to_string(::getuid());
    ::mkdir(ours.c_str(), 0700);
    // The result of mkdir is not needed: the folder usually exists from an earlier start, and this
    // check decides in both cases.
    if (IsPrivateFolderOfOurs(ours))
        return ours;
    return std::nullopt;
}

InstanceLock::InstanceLock(const std::filesystem::path& folder)
{
    const std::filesystem::path file = folder / "pelisca.lock";
    // The lock belongs to the open file, so without O_CLOEXEC a started program could inherit it
    // and keep it after this process ends.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// Closing gives up the lock, but the file stays. Were it removed, two starts could each lock a
// different file of the same name.
InstanceLock::~InstanceLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::filesystem::path InstanceSocketPath(const std::filesystem::path& folder) { return folder / "pelisca.sock"; }

bool SendHandOver(const std::filesystem::path& socket, const std::string& message, int timeoutMs)
{
    sockaddr_un address;
    if (!FillAddress(socket, address))
        return false;
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0 || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false;
    if (!WriteAll(fd.get(), message))
        return false;
    pollfd answer{fd.get(), POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The wait is worked out anew after an interruption: of 5000 ms, a signal after 1200
        // leaves at most 3800.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        const int ready = ::poll(&answer, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char ack = 0;
        // A closed connection also wakes poll; recv then gives 0, which counts as no answer.
        return ::recv(fd.get(), &ack, 1, 0) == 1;
    }
}

// The retries bridge the time in which the first instance holds the lock but does not listen yet.
// With the defaults, the pauses alone come to 50 times 100 ms, or 5 seconds.
bool HandOverToRunningInstance(const std::filesystem::path& socket, const HandOver& handOver, int attempts, int pauseMs)
{
    const std::string message = EncodeHandOver(handOver);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        qelcore::utility::WriteConsoleLogLine("Somebody else has the app mutex. Waiting to find his window.");
        if (!message.empty() && SendHandOver(socket, message, 5000))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    qelcore::utility::WriteConsoleLogLine("Launching even though somebody else has the app mutex. Beware of weird behavior...");
    return false;
}

int ListenOnInstanceSocket(const std::filesystem::path& socket)
{
    sockaddr_un address;
    if (!FillAddress(socket, address))
        return -1;
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return -1;
    ::unlink(socket.c_str());
    // The mask gives the socket mode 0600 from the moment bind creates it, leaving no gap before
    // the chmod. It applies to the whole process, so it is put back before the result is looked
    // at.
    const mode_t previous = ::umask(0177);
    const int bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::umask(previous);
    if (bound != 0 || ::chmod(socket.c_str(), 0600) != 0 || ::listen(fd.get(), 8) != 0)
        return -1;
    return fd.release();
}

}
