// posix_spawn with the descriptors and signals a child should start with.
#include "platform/subprocess/Spawn.h"

#include <cerrno>
#include <csignal>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts children with prepared descriptors and signals, and later waits for them. spawn builds a
// SpawnSettings on its stack, which the start call reads and which is released on return. The
// caller gets the child's id and must reap it, or the child stays a zombie once it has ended.
// ignoreBrokenPipes acts on the whole process; the settings undo it for the child, because an
// ignored signal stays ignored across exec.
extern char** environ;

namespace platform::subprocess {

namespace {

class SpawnSettings {
public:
    SpawnSettings(Streams streams)
    {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
        if (streams.input >= 0)
            posix_spawn_file_actions_adddup2(&actions_, streams.input, STDIN_FILENO);
        if (streams.output >= 0)
            posix_spawn_file_actions_adddup2(&actions_, streams.output, STDOUT_FILENO);
        // File actions run in the order they were added: the streams are already copied to 0 and 1
        // when everything from 3 up is closed.
        posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
        sigset_t signals;
        sigemptyset(&signals);
        // The set is still empty here, so the child blocks no signal, whatever the calling thread
        // blocks.
        posix_spawnattr_setsigmask(&attributes_, &signals);
        sigaddset(&signals, SIGPIPE);
        sigaddset(&signals, SIGXFSZ);
        posix_spawnattr_setsigdefault(&attributes_, &signals);
        // Without these flags the mask and the default set above would have no effect.
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSettings()
    {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

}

int spawn(const std::vector<std::string>& arguments, bool searchPath, Streams streams, pid_t& child)
{
    if (arguments.empty() || arguments[0].empty())
        return ENOENT;
    std::vector<char*> argv;
    // The pointers borrow from arguments, which outlives the start call.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const SpawnSettings settings(streams);
    const auto start = searchPath ? posix_spawnp : posix_spawn;
    return start(&child, argv[0], settings.actions(), settings.attributes(), argv.data(), environ);
}

void reap(pid_t child)
{
    while (waitpid(child, nullptr, 0) == -1 && errno == EINTR) {
    }
}

void ignoreBrokenPipes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        // A handler the process has already installed is kept.
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            std::signal(SIGPIPE, SIG_IGN);
    });
}

}
