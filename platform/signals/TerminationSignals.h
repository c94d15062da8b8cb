// The requests to end the process that come as signals (SIGTERM at a logout or shutdown, SIGINT, SIGHUP), turned into
// bytes on a pipe that an event loop watches: the handler only writes a byte and notes that a request came, all else
// happens where the pipe is read.
#pragma once

#include <vector>

namespace platform {

class TerminationSignals {
public:
    // Catches the three signals from now on; one at a time per process.
    TerminationSignals();
    // Gives the signals back their default action.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Readable once a signal has come; -1 when the pipe could not be made (the signals then keep their default).
    int descriptor() const { return read_; }
    // The signals that came since the last call, in order; none when nothing is waiting.
    std::vector<int> take();

    // True once a signal came while they are caught, whether or not it was taken: work that keeps the event loop
    // from reading the pipe (a long load on its thread) looks here to stop early.
    static bool arrived();

private:
    int read_ = -1;
    int write_ = -1;
};

}
