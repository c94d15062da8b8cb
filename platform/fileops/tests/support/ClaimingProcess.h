// Another process holding a claim on a file, for tests of what a claim tells other processes: it claims the file
// once started and holds it until it is killed, as a crashed program would.
#pragma once

#include "platform/fileops/FileClaim.h"

#include <csignal>
#include <filesystem>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::testing {

class ClaimingProcess {
public:
    explicit ClaimingProcess(const std::filesystem::path& file)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            std::error_code error;
            const FileClaim claim = FileClaim::wait(file, error);
            const char held = claim.held() ? 1 : 0;
            if (::write(ready[1], &held, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        char held = 0;
        held_ = child_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 1;
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~ClaimingProcess() { kill(); }
    ClaimingProcess(const ClaimingProcess&) = delete;
    ClaimingProcess& operator=(const ClaimingProcess&) = delete;

    // Whether the process got its claim.
    bool held() const { return held_; }

    // Ends the process as a crash would, without letting go of anything itself.
    void kill()
    {
        if (child_ <= 0)
            return;
        ::kill(child_, SIGKILL);
        int status = 0;
        ::waitpid(child_, &status, 0);
        child_ = -1;
    }

private:
    pid_t child_ = -1;
    bool held_ = false;
};

}
