// Starting a program as a child process: no shell, only the standard descriptors inherited, signals at their defaults.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace platform::subprocess {

struct Streams {
    int input = -1;   // becomes the child's standard input; -1 keeps this process's
    int output = -1;  // becomes the child's standard output; -1 keeps this process's
};

// arguments[0] is the program: a path, or with `searchPath` a name looked up on PATH. 0 and the
// child's id, or the error number.
int spawn(const std::vector<std::string>& arguments, bool searchPath, Streams streams, pid_t& child);

// Waits for the child's end (retried when interrupted).
void reap(pid_t child);

// Writing into a pipe whose reader has gone then fails with EPIPE instead of ending the process.
void ignoreBrokenPipes();

}
