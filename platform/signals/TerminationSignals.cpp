// The self-pipe of the termination signals.
#include "platform/signals/TerminationSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Turns the caught signals into bytes on a non-blocking pipe, which take() drains, and into a flag
// that arrived() reads. The handler has no object to work on, so the pipe's write end and the flag
// are process-wide, which is why one instance at a time is the rule.
constexpr int caught[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t pipeInput = -1;
// Set on whichever thread takes the signal, read on others.
std::atomic<bool> anyArrived{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

// Async-signal-safe: one write, errno kept. A full pipe already holds a request to end.
void noteSignal(int signal)
{
    const int saved = errno;
    anyArrived.store(true, std::memory_order_relaxed);
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (pipeInput >= 0) {
        const ssize_t written = ::write(pipeInput, &byte, 1);
        static_cast<void>(written);
    }
    errno = saved;
}

void setAction(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Lets system calls such as a blocking read resume after the handler instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : caught)
        ::sigaction(signal, &action, nullptr);
}

}

TerminationSignals::TerminationSignals()
{
    int ends[2];
    // Non-blocking at both ends: the handler must not hang on a full pipe, nor take() on an empty
    // one.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    read_ = ends[0];
    write_ = ends[1];
    // Set before the handler is installed, so the first signal already finds the pipe.
    pipeInput = write_;
    setAction(noteSignal);
}

TerminationSignals::~TerminationSignals()
{
    if (read_ < 0)
        return;
    // The handler goes first, then the descriptor it writes to, and the pipe is closed last.
    setAction(SIG_DFL);
    pipeInput = -1;
    anyArrived.store(false, std::memory_order_relaxed);
    ::close(write_);
    ::close(read_);
}

bool TerminationSignals::arrived()
{
    return anyArrived.load(std::memory_order_relaxed);
}

// Reads until the pipe is empty: 20 waiting bytes come as 16, then 4, and the next read ends the
// loop. The arrived() flag stays set.
std::vector<int> TerminationSignals::take()
{
    std::vector<int> signals;
    unsigned char bytes[16];
    for (;;) {
        const ssize_t count = read_ < 0 ? -1 : ::read(read_, bytes, sizeof bytes);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return signals;
        signals.insert(signals.end(), bytes, bytes + count);
    }
}

}
