// profiler-testenv COMMAND [ARG]...: runs a test program that is no test binary of ours (a script test, say) with
// folders of its own, removed when it ends; its exit status (128 + N when signal N ended it), or 125 when the
// folders could not be made or the command not started.
#include "platform/testenv/PrivateFolders.h"

#include <cstdio>
#include <exception>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: profiler-testenv COMMAND [ARG]...\n");
        return 125;
    }
    try {
        platform::testenv::PrivateFolders folders;
        const pid_t child = fork();
        if (child == 0) {
            execvp(argv[1], argv + 1);
            std::perror(argv[1]);
            _exit(125);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child)
            return 125;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "profiler-testenv: %s\n", error.what());
        return 125;
    }
}
