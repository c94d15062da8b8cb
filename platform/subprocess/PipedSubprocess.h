// Child processes whose standard input and output are pipes to this process.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class IPipedSubprocess {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // Closes both pipes and reaps the child: one that has not ended shortly after losing its input is killed.
    virtual ~IPipedSubprocess();

    // Starts the child; false when it could not be started, and then nothing of it stays open.
    virtual bool Start() = 0;
    // Writes every byte; false when the child no longer reads or the write fails. A child that has
    // ended makes the write fail, never this process.
    virtual bool Write(const void* bytes, int32_t count) = 0;
    // Reads exactly `count` bytes; false when the child's output ends or fails first, or when they
    // have not all arrived by the deadline.
    virtual bool ReadBefore(void* buffer, uint32_t count, Deadline deadline) = 0;
    bool Read(void* buffer, uint32_t count) { return ReadBefore(buffer, count, Deadline::max()); }
    // Ends the child at once; later reads and writes fail.
    virtual void Kill() = 0;
};

// A child not yet started. The command line is the program's path (used as it is, without a search
// or a shell) and its arguments; the child's standard error is this process's, and it inherits no
// other descriptor.
std::unique_ptr<IPipedSubprocess> CreatePipedSubprocess(std::vector<std::string> commandLine);

}
