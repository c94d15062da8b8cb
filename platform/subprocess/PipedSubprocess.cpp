// Piped child processes over pipe2 and posix_spawn; reads are buffered and wait with poll.
#include "platform/subprocess/PipedSubprocess.h"

#include "platform/descriptors/Descriptor.h"
#include "platform/subprocess/Spawn.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// How long a child that lost its input may take to end before it is killed.
constexpr auto endingGrace = std::chrono::milliseconds(500);

// Both ends of one pipe, each with its own owner, so that Start can keep one and let the other go.
struct Pipe {
    Descriptor read;
    Descriptor write;

    bool open()
    {
        int ends[2];
        // Close-on-exec keeps other children from inheriting the ends; a stray copy of a write end
        // would hide the end of the stream from its reader.
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        read.reset(ends[0]);
        write.reset(ends[1]);
        return true;
    }
};

// One child with a pipe to its input and one from its output. Start makes the pipes and spawns,
// Write sends directly, ReadBefore serves from buffer_ and calls fill when that is used up. The
// destructor gives the child a chance to end by itself, Kill does not.
class OS_PipedSubprocess final : public IPipedSubprocess {
public:
    explicit OS_PipedSubprocess(std::vector<std::string> commandLine) : commandLine_(std::move(commandLine)) {}
    ~OS_PipedSubprocess() override;

    bool Start() override;
    bool Write(const void* bytes, int32_t count) override;
    bool ReadBefore(void* buffer, uint32_t count, Deadline deadline) override;
    void Kill() override;

private:
    // Refills the buffer with what the child has written; false at its end, on an error or at the deadline.
    bool fill(Deadline deadline);
    bool childEnded();

    std::vector<std::string> commandLine_;
    Descriptor toChild_;
    Descriptor fromChild_;
    // Not negative while there is a child that still has to be waited for.
    pid_t child_ = -1;
    char buffer_[4096];
    size_t buffered_ = 0;
    // Bytes from consumed_ up to buffered_ are read but not yet delivered; when the two are equal
    // the buffer is empty.
    size_t consumed_ = 0;
};

OS_PipedSubprocess::~OS_PipedSubprocess()
{
    // Closing the pipes comes before the wait: a child reading its input sees the end and can
    // finish within the grace time.
    toChild_.reset();
    fromChild_.reset();
    if (child_ < 0)
        return;
    const auto giveUp = Clock::now() + endingGrace;
    while (!childEnded()) {
        if (Clock::now() >= giveUp) {
            ::kill(child_, SIGKILL);
            subprocess::reap(child_);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool OS_PipedSubprocess::childEnded()
{
    const pid_t ended = ::waitpid(child_, nullptr, WNOHANG);
    // An error other than EINTR, such as ECHILD, also counts as ended, as there is nothing left to
    // wait for or kill.
    return ended == child_ || (ended == -1 && errno != EINTR);
}

bool OS_PipedSubprocess::Start()
{
    // Refuses a second start while a child is held. Kill clears both fields, so a start after it
    // is possible.
    if (child_ >= 0 || toChild_.get() >= 0)
        return false;
    Pipe input, output;
    if (!input.open() || !output.open())
        return false;
    subprocess::ignoreBrokenPipes();
    pid_t child = -1;
    if (subprocess::spawn(commandLine_, false, {input.read.get(), output.write.get()}, child) != 0)
        return false;
    // Only the parent's ends are kept. The child's ends stay in the local pipes and go with them,
    // otherwise reads would never see the child's end of output.
    child_ = child;
    toChild_ = std::move(input.write);
    fromChild_ = std::move(output.read);
    return true;
}

bool OS_PipedSubprocess::Write(const void* bytes, int32_t count)
{
    if (toChild_.get() < 0 || count < 0)
        return false;
    const char* next = static_cast<const char*>(bytes);
    size_t left = size_t(count);
    while (left > 0) {
        // A pipe may take only part of the bytes, so the loop goes on from where the write
        // stopped.
        const ssize_t written = ::write(toChild_.get(), next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        next += written;
        left -= size_t(written);
    }
    return true;
}

bool OS_PipedSubprocess::fill(Deadline deadline)
{
    for (;;) {
        int wait = -1;
        if (deadline != Deadline::max()) {
            // Rounded up, so 0.3 ms left waits 1 ms instead of counting as expired.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            // The cap keeps the value within poll's int; a longer deadline is simply waited for in
            // rounds of at most a minute.
            wait = int(std::min<long long>(left, 60'000));
        }
        pollfd ready{fromChild_.get(), POLLIN, 0};
        const int polled = ::poll(&ready, 1, wait);
        if (polled < 0 && errno != EINTR)
            return false;
        if (polled <= 0)
            continue;
        const ssize_t got = ::read(fromChild_.get(), buffer_, sizeof buffer_);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Zero means end of file: every write end is closed and all output has been read.
        if (got <= 0)
            return false;
        buffered_ = size_t(got);
        consumed_ = 0;
        return true;
    }
}

bool OS_PipedSubprocess::ReadBefore(void* buffer, uint32_t count, Deadline deadline)
{
    if (fromChild_.get() < 0)
        return count == 0;
    char* next = static_cast<char*>(buffer);
    for (size_t left = count; left > 0;) {
        // The deadline matters only when more must be fetched; buffered bytes are delivered even
        // after it. On failure, bytes already copied are used up and not given again.
        if (consumed_ == buffered_ && !fill(deadline))
            return false;
        const size_t taken = std::min(left, buffered_ - consumed_);
        std::memcpy(next, buffer_ + consumed_, taken);
        consumed_ += taken;
        next += taken;
        left -= taken;
    }
    return true;
}

void OS_PipedSubprocess::Kill()
{
    toChild_.reset();
    fromChild_.reset();
    // Drops leftovers, so that output of this child cannot be read as that of a later one.
    buffered_ = consumed_ = 0;
    if (child_ < 0)
        return;
    ::kill(child_, SIGKILL);
    subprocess::reap(child_);
    // Once reaped, the id may be reused by the system, so it must not be signalled or waited for
    // again.
    child_ = -1;
}

}

IPipedSubprocess::~IPipedSubprocess() = default;

// Only stores the command line; no process exists until Start.
std::unique_ptr<IPipedSubprocess> CreatePipedSubprocess(std::vector<std::string> commandLine)
{
    return std::make_unique<OS_PipedSubprocess>(std::move(commandLine));
}

}
